#include "app/shell/print/gtk/WebKitPrintRenderer.h"

#include "app/shell/print/gtk/VectorPatternStyleSheet.h"

#include "platform/pdf/PdfGlyphText.h"
#include "platform/pdf/PdfPages.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

namespace corvelane {
namespace {

// A4 at 72 points per inch: three quarters of the 794 x 1123 px sheet.
constexpr double kA4Width = 595.5;
constexpr double kA4Height = 842.25;

class CairoPdfDocument final : public PrintPdfDocument {
public:
    bool appendA4Page(std::string_view sheetPdf, bool landscape) override {
        return landscape ? builder_.appendPage(sheetPdf, kA4Height, kA4Width)
                         : builder_.appendPage(sheetPdf, kA4Width, kA4Height);
    }
    std::int64_t pageCount() const override { return builder_.pageCount(); }
    std::optional<std::string> data() override { return builder_.finish(); }

private:
    platform::PdfDocumentBuilder builder_;
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::filesystem::filesystem_error("cannot read printed sheet", path,
                                                std::error_code(errno ? errno : ENOENT, std::generic_category()));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The characters a sheet shows: its markup without the style sheet and the
// tags, with the character references the sheets use decoded. Attribute
// values and generated content are not shown text, and a few stray
// characters only ever weigh against the names a glyph already has.
std::string shownText(std::string_view html) {
    std::string text;
    text.reserve(html.size());
    for (std::size_t i = 0; i < html.size();) {
        if (html.compare(i, 6, "<style") == 0) {
            const std::size_t end = html.find("</style>", i);
            i = end == std::string_view::npos ? html.size() : end + 8;
        } else if (html[i] == '<') {
            const std::size_t end = html.find('>', i);
            i = end == std::string_view::npos ? html.size() : end + 1;
            text += ' ';
        } else if (html[i] == '&') {
            static constexpr std::pair<std::string_view, std::string_view> kReferences[] = {
                {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}};
            bool decoded = false;
            for (const auto& [reference, character] : kReferences) {
                if (html.compare(i, reference.size(), reference) == 0) {
                    text += character;
                    i += reference.size();
                    decoded = true;
                    break;
                }
            }
            if (!decoded) text += html[i++];
        } else {
            text += html[i++];
        }
    }
    return text;
}

platform::OffscreenPrintView::Options viewOptions(std::chrono::milliseconds timeout) {
    platform::OffscreenPrintView::Options options;
    options.timeout = timeout;
    // The sheets ask for the system fonts of another platform and fall back
    // to the generic families. WebKit's printer embeds TrueType fonts whole
    // (about 1.5 MB and 300 ms per sheet with the usual defaults) but draws
    // CFF-based fonts glyph by glyph, so the generic families stand for the
    // CJK fonts' CFF faces, which also cover Latin text in one design.
    options.sansSerifFamily = "Noto Sans CJK SC";
    options.monospaceFamily = "Noto Sans Mono CJK SC";
    // The sheets' line patterns, as images that survive the printer and
    // every reader (see VectorPatternStyleSheet.h).
    options.userStyleSheet = vectorPatternStyleSheet();
    return options;
}

}  // namespace

WebKitPrintRenderer::WebKitPrintRenderer(std::chrono::milliseconds timeout) : view_(viewOptions(timeout)) {}

std::string WebKitPrintRenderer::renderSheet(const std::filesystem::path& htmlFile,
                                             const std::filesystem::path& pdfFile, bool landscape) {
    view_.load(htmlFile);
    // A sheet is exactly one page tall, but the printer floors the page
    // height to whole pixels, so a sheet spills a sliver onto a second, blank
    // page; only the first page is the sheet.
    view_.printToPdf(pdfFile, landscape, true);
    // The printer names glyphs by their fonts, not by the text; the sheet's
    // own text says which character each shared glyph stood for.
    return platform::nameGlyphsAsPrinted(readFile(pdfFile), shownText(readFile(htmlFile)));
}

std::unique_ptr<PrintPdfDocument> WebKitPrintRenderer::newDocument() { return std::make_unique<CairoPdfDocument>(); }

}  // namespace corvelane
