// What the PDF composer needs from a rendering toolkit: a view that prints one
// HTML sheet to PDF, and an output document that brings each printed sheet to
// the A4 page size and collects the pages. The composer owns the order of
// the steps and the scratch folder; implementations own the toolkit objects.
//
// Threads: the sheet renderer is used only on the thread its toolkit
// requires (WebKit's: the main context). An output document is used by one
// thread at a time, not necessarily the renderer's: the composer sets one
// sheet on a worker while the renderer prints the next.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

// An output PDF document being assembled, page by page, in order.
class PrintPdfDocument {
public:
    virtual ~PrintPdfDocument() = default;
    // Sets the first page of `sheetPdf` on a white page of 595.5 x 842.25
    // pt (842.25 x 595.5 in landscape), scaled by the smaller of the two
    // ratios and kept at the lower left, and appends it. False when the data
    // is not a readable PDF with a first page or the page cannot be drawn;
    // the document is then unchanged.
    virtual bool appendA4Page(std::string_view sheetPdf, bool landscape) = 0;
    virtual std::int64_t pageCount() const = 0;
    // The finished document's bytes; nothing when it cannot be written. Ends
    // the assembly: no page may be appended afterwards.
    virtual std::optional<std::string> data() = 0;
};

class PrintSheetRenderer {
public:
    virtual ~PrintSheetRenderer() = default;

    // Loads the HTML file at `htmlFile` into the renderer's one view and
    // prints it to PDF at `pdfFile` (A4, portrait or landscape, no margins);
    // returns the PDF's bytes. The sheet is the first page of that PDF.
    // Throws the load's or the print's error.
    virtual std::string renderSheet(const std::filesystem::path& htmlFile, const std::filesystem::path& pdfFile,
                                    bool landscape) = 0;

    virtual std::unique_ptr<PrintPdfDocument> newDocument() = 0;
};

}  // namespace corvelane
