// The output document of a print job: sheets set on pages of the output size
// as a viewer shows them (boxes, rotation, the lower-left corner), sheets
// whose files are written with cross-reference streams, data that is no
// sheet, and sheets that share their objects.
#include "platform/pdf/PdfPages.h"

#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

namespace corvelane::platform {
namespace {

// A one-page PDF written by hand: `pageKeys` and `treeKeys` go into the
// page's and the page tree's dictionaries, `content` is the page's drawing.
// With `xrefStream` the objects are listed by a cross-reference stream
// instead of a table.
std::string handMadePdf(const std::string& pageKeys, const std::string& treeKeys, const std::string& content,
                        bool xrefStream = false) {
    std::string pdf = "%PDF-1.5\n";
    std::vector<std::size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 " + treeKeys + " >>");
    object("<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << >> " + pageKeys + " >>");
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    if (xrefStream) {
        std::string rows(1, '\0');
        rows += std::string(5, '\0');
        offsets.push_back(pdf.size());
        for (std::size_t offset : offsets) {
            rows += '\1';
            for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((offset >> shift) & 0xFF);
            rows += '\0';
        }
        const std::size_t start = offsets.back();
        pdf += "5 0 obj\n<< /Type /XRef /Size 6 /W [1 4 1] /Root 1 0 R /Length " + std::to_string(rows.size()) +
               " >>\nstream\n" + rows + "\nendstream\nendobj\n";
        pdf += "startxref\n" + std::to_string(start) + "\n%%EOF\n";
        return pdf;
    }
    const std::size_t table = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t offset : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return pdf;
}

// A drawing of black 10 x 10 squares with their lower left corners at each (x, y).
std::string squares(const std::vector<std::pair<int, int>>& corners) {
    std::string content = "0 g";
    for (const auto& [x, y] : corners) content += " " + std::to_string(x) + " " + std::to_string(y) + " 10 10 re f";
    return content;
}

// A sheet whose table gives the drawing's object the page's offset.
std::string misplacedDrawing(const std::string& content) {
    std::string pdf = handMadePdf("/MediaBox [0 0 200 100]", "", content);
    const std::size_t table = pdf.find("xref\n0 5\n");
    const std::size_t pageEntry = table + 10 + 20 * 3, drawingEntry = table + 10 + 20 * 4;
    pdf.replace(drawingEntry, 10, pdf.substr(pageEntry, 10));
    return pdf;
}

bool isBlack(const PdfPageImage& image, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 3;
    return image.rgb.at(at) < 60 && image.rgb.at(at + 1) < 60 && image.rgb.at(at + 2) < 60;
}

struct PlacementCase {
    const char* name;
    std::string sheet;
    double width, height;                       // of the output page
    std::vector<std::pair<int, int>> black;     // pixels of the output at one pixel a point, from the top left
    std::vector<std::pair<int, int>> white;
};

TEST(PdfDocumentBuilder, SetsEachSheetAsAViewerShowsItAtTheLowerLeftOfItsPage) {
    const std::string corners = squares({{0, 0}, {190, 90}});
    const std::vector<PlacementCase> cases = {
        // Scaled by two: the sheet fills the lower half of the square page.
        {"scaled", handMadePdf("/MediaBox [0 0 200 100]", "", corners), 400, 400,
         {{10, 390}, {390, 210}}, {{200, 100}, {100, 300}}},
        {"box from the page tree", handMadePdf("", "/MediaBox [0 0 200 100]", corners), 400, 400,
         {{10, 390}, {390, 210}}, {{200, 100}}},
        // Only the crop box is shown; what lies beside it is cut off.
        {"crop box", handMadePdf("/MediaBox [0 0 300 100] /CropBox [50 0 250 100]", "",
                                 squares({{50, 0}, {240, 90}, {260, 0}})),
         400, 100, {{5, 95}, {195, 5}}, {{215, 95}}},
        // A quarter turn clockwise: the lower left goes to the top left.
        {"turned 90", handMadePdf("/MediaBox [0 0 200 100] /Rotate 90", "", corners), 100, 200,
         {{5, 5}, {95, 195}}, {{95, 5}, {5, 195}}},
        {"turned 180", handMadePdf("/MediaBox [0 0 200 100] /Rotate 180", "", corners), 200, 100,
         {{195, 5}, {5, 95}}, {{5, 5}, {195, 95}}},
        {"turned 270", handMadePdf("/MediaBox [0 0 200 100] /Rotate 270", "", corners), 100, 200,
         {{95, 195}, {5, 5}}, {{5, 195}, {95, 5}}},
        // A table that points beside the drawing: redrawn by a reader that
        // finds the objects itself, in the same place.
        {"table beside an object", misplacedDrawing(corners), 400, 400, {{10, 390}, {390, 210}}, {{200, 100}}},
        // Listed by a cross-reference stream: redrawn, in the same place.
        {"cross-reference stream", handMadePdf("/MediaBox [0 0 200 100]", "", corners, true), 400, 400,
         {{10, 390}, {390, 210}}, {{200, 100}}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        PdfDocumentBuilder builder;
        ASSERT_TRUE(builder.appendPage(c.sheet, c.width, c.height));
        const auto pdf = builder.finish();
        ASSERT_TRUE(pdf);
        const auto pages = readPdfPages(*pdf);
        ASSERT_TRUE(pages && pages->size() == 1);
        EXPECT_DOUBLE_EQ(pages->front().width, c.width);
        EXPECT_DOUBLE_EQ(pages->front().height, c.height);
        const auto image = renderPdfPage(*pdf, 0, 1.0);
        ASSERT_TRUE(image);
        for (const auto& [x, y] : c.black) EXPECT_TRUE(isBlack(*image, x, y)) << x << "," << y;
        for (const auto& [x, y] : c.white) EXPECT_FALSE(isBlack(*image, x, y)) << x << "," << y;
    }
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A sheet as cairo writes it, with `text` on it.
std::string cairoSheet(const std::string& text) {
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &bytes, 300, 200);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 14);
    cairo_move_to(cr, 20, 40);
    cairo_show_text(cr, text.c_str());
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// A file whose page tree has no page (the same length, so the table holds).
std::string noPages() {
    std::string pdf = handMadePdf("/MediaBox [0 0 200 100]", "", "");
    pdf.replace(pdf.find("/Kids [3 0 R]"), 13, "/Kids []     ");
    return pdf;
}

TEST(PdfDocumentBuilder, DataThatIsNoSheetLeavesTheDocumentAsItWas) {
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"empty", ""},
        {"not a PDF", "hello, world"},
        {"no pages", noPages()},
        {"cut off", cairoSheet("first").substr(0, 200)},
    };
    for (const auto& [name, data] : bad) {
        SCOPED_TRACE(name);
        PdfDocumentBuilder builder;
        ASSERT_TRUE(builder.appendPage(cairoSheet("first"), 300, 200));
        EXPECT_FALSE(builder.appendPage(data, 300, 200));
        ASSERT_TRUE(builder.appendPage(cairoSheet("second"), 300, 200));
        EXPECT_EQ(builder.pageCount(), 2);
        const auto pdf = builder.finish();
        ASSERT_TRUE(pdf);
        const auto pages = readPdfPages(*pdf);
        ASSERT_TRUE(pages);
        ASSERT_EQ(pages->size(), 2u);
        EXPECT_EQ((*pages)[0].text, "first");
        EXPECT_EQ((*pages)[1].text, "second");
        EXPECT_FALSE(builder.appendPage(cairoSheet("late"), 300, 200)) << "a finished document takes no pages";
    }
}

TEST(PdfDocumentBuilder, SheetsThatShareObjectsKeepTheirOwnPagesAndTextButShareTheBytes) {
    const std::string sheet = cairoSheet("Quarterly review");
    PdfDocumentBuilder one;
    ASSERT_TRUE(one.appendPage(sheet, 300, 200));
    const std::size_t single = one.finish()->size();

    PdfDocumentBuilder many;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(many.appendPage(i == 7 ? cairoSheet("Call Alice") : sheet, 300, 200));
    const auto pdf = many.finish();
    ASSERT_TRUE(pdf);
    const auto pages = readPdfPages(*pdf);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 20u);
    for (std::size_t i = 0; i < pages->size(); ++i)
        EXPECT_EQ((*pages)[i].text, i == 7 ? "Call Alice" : "Quarterly review") << "page " << i;
    EXPECT_LT(pdf->size(), 4 * single) << "the font and the drawing are written once, not twenty times";
}

}  // namespace
}  // namespace corvelane::platform
