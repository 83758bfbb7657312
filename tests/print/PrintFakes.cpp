/*
 * Builds PDFs in memory with cairo and supplies test doubles that record how the print code calls
 * them. The fake renderer keeps each sheet's HTML, runs the test's hook, then writes and returns a
 * one-page PDF from the same helper that tests can call directly. Joining sheets is not faked: the
 * document it hands out goes through the platform's PDF builder.
 */
#include "PrintFakes.h"

#include "platform/pdf/PdfPages.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <poppler.h>

#include <fstream>
#include <iterator>

namespace corvelane::test {
namespace {

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

class BuilderDocument final : public PrintPdfDocument {
public:
    bool appendA4Page(std::string_view sheetPdf, bool landscape) override {
        return landscape ? builder_.appendPage(sheetPdf, 842.25, 595.5) : builder_.appendPage(sheetPdf, 595.5, 842.25);
    }
    std::int64_t pageCount() const override { return builder_.pageCount(); }
    std::optional<std::string> data() override { return builder_.finish(); }

private:
    platform::PdfDocumentBuilder builder_;
};

}  // namespace

// An empty size list throws std::out_of_range from at(0) before cairo is called.
std::string pdfWithPages(const std::vector<std::pair<double, double>>& sizes, const std::string& label) {
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &bytes, sizes.at(0).first, sizes.at(0).second);
    cairo_t* cr = cairo_create(surface);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // The size has to be set before anything is drawn on the page, since cairo applies it to
        // the current page.
        cairo_pdf_surface_set_size(surface, sizes[i].first, sizes[i].second);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, 10, 10, 20, 20);
        cairo_fill(cr);
        cairo_move_to(cr, 40, 40);
        cairo_set_font_size(cr, 12);
        cairo_show_text(cr, (label + " " + std::to_string(i + 1)).c_str());
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing makes cairo write the rest of the PDF through append, so bytes is complete only
    // after this call.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

std::string FakeSheetRenderer::renderSheet(const std::filesystem::path& htmlFile, const std::filesystem::path& pdfFile,
                                           bool landscape) {
    // A nested call is noted but still renders, and overlapped stays true afterwards.
    if (rendering_) overlapped = true;
    rendering_ = true;
    std::ifstream in(htmlFile, std::ios::binary);
    sheets.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The hook runs after the HTML is recorded and before this call writes pdfFile.
    if (duringRender) duringRender();
    std::string pdf = landscape ? pdfWithPages({{842.25, 595.5}}, "sheet") : pdfWithPages({{595.5, 842.25}}, "sheet");
    std::ofstream(pdfFile, std::ios::binary) << pdf;
    rendering_ = false;
    return pdf;
}

std::unique_ptr<PrintPdfDocument> FakeSheetRenderer::newDocument() { return std::make_unique<BuilderDocument>(); }

bool FakeDialogs::runPrintOperation(PopplerDocument* document, const std::string&, const std::string& title) {
    PrintRun run{poppler_document_get_n_pages(document), title, {}};
    // An empty printFolder skips the listing; a folder that does not exist would throw.
    if (!printFolder.empty())
        for (const auto& entry : std::filesystem::directory_iterator(printFolder)) run.filesMeanwhile.push_back(entry.path());
    prints.push_back(run);
    return printOperationAvailable;
}

}  // namespace corvelane::test
