// PDF page work: setting pages at a fixed page size into one document, and
// reading documents back or drawing their pages (poppler and cairo). A page
// is set into the output as it stands: its content, fonts and text maps are
// copied (PdfFile), not redrawn, so copying or searching the output gives
// the text the page gives, and objects that several pages share byte for
// byte are written once. Sizes are in PDF points. No display needed; an
// object is used by one thread at a time (any thread), free functions on
// any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelane::platform {

// One output document, assembled page by page in order.
class PdfDocumentBuilder {
public:
    PdfDocumentBuilder();
    ~PdfDocumentBuilder();
    PdfDocumentBuilder(const PdfDocumentBuilder&) = delete;
    PdfDocumentBuilder& operator=(const PdfDocumentBuilder&) = delete;

    // Appends a white page of `width` x `height` with the first page of
    // `pdf` (its crop box, as a viewer shows it) set on it, scaled by the
    // smaller of the two ratios and kept at the lower left; the page's
    // annotations are not carried over. A page whose file PdfFile cannot
    // follow is redrawn by poppler and cairo first. False (document
    // unchanged) when the data is not a readable PDF with a page, or once
    // the document has been finished.
    bool appendPage(std::string_view pdf, double width, double height);
    std::int64_t pageCount() const { return pages_; }
    // Writes the document and returns its bytes; nothing when there is no
    // page. Later calls return nothing.
    std::optional<std::string> finish();

    struct Output;

private:
    std::unique_ptr<Output> output_;
    std::int64_t pages_ = 0;
    bool finished_ = false;
};

// What a reader of a PDF sees: page sizes and the text of each page. For
// checks of finished documents and print previews.
struct PdfPageInfo {
    double width = 0;
    double height = 0;
    std::string text;
};
// Nothing when the data is not a readable PDF.
std::optional<std::vector<PdfPageInfo>> readPdfPages(std::string_view pdf);

// A page drawn on white as poppler's cairo renderer (the one GNOME's viewers
// use) draws it: RGB, three bytes a pixel, rows top to bottom.
struct PdfPageImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};
// Page `index` at `pixelsPerPoint` (4/3 gives 96 pixels per inch). Nothing
// when the data is not a readable PDF, there is no such page or the image
// cannot be made.
std::optional<PdfPageImage> renderPdfPage(std::string_view pdf, int index, double pixelsPerPoint);

}  // namespace corvelane::platform
