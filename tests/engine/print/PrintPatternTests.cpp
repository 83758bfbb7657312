// The sheets' line patterns as a reader draws the finished PDF: the pages
// are rendered with poppler's cairo renderer (what GNOME's viewers use) at
// 96 pixels per inch, one pixel per CSS pixel, and
// the lines are looked for where the style sheet puts them.
#include "PrintJobSupport.h"
#include "PrintTestPages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {
namespace {

using platform::PdfPageImage;

PdfPageImage pageImage(const std::string& pdf, int index) {
    std::optional<PdfPageImage> image = platform::renderPdfPage(pdf, index, 4.0 / 3.0);
    EXPECT_TRUE(image.has_value()) << "page " << index << " does not render";
    return image.value_or(PdfPageImage{});
}

struct Pixel {
    int r, g, b;
};
Pixel at(const PdfPageImage& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 3;
    return {image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
}

// The line colour #c6cdc9, also when a line straddles two pixels and each
// gets part of it; paper white and the text's darker greys are not it.
bool linePixel(Pixel p) { return p.g < 246 && p.g > 180 && p.r > 170; }
// The faint hatch colour #edf0ee, or part of it at a stripe's edge.
bool hatchPixel(Pixel p) { return p.g <= 248 && p.g >= 232 && p.r >= 228 && p.b >= 230; }

// Where the runs of matching pixels start along a line of the page.
template <typename Match>
std::vector<int> runStarts(const PdfPageImage& image, bool vertical, int fixed, int from, int to, Match match) {
    std::vector<int> starts;
    bool inside = false;
    for (int i = from; i < to; ++i) {
        const bool hit = match(vertical ? at(image, fixed, i) : at(image, i, fixed));
        if (hit && !inside) starts.push_back(i);
        inside = hit;
    }
    return starts;
}

// At least `minimum` runs, each `period` (to a pixel) after the one before.
void expectEvenlySpaced(const std::vector<int>& starts, double period, std::size_t minimum, const std::string& what) {
    ASSERT_GE(starts.size(), minimum) << what << ": " << testing::PrintToString(starts);
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i] - starts[i - 1], period, 1.0) << what << " after " << starts[i - 1];
}

// The blank sheet's body: below the header, above the footer.
int bodyTop(const PdfPageImage& image) { return image.height * 22 / 100; }
int bodyBottom(const PdfPageImage& image) { return image.height * 90 / 100; }

TEST(PrintPatterns, LinedAndMemoSheetsKeepTheirLines) {
    const std::string pdf = test::composeJob({test::pageOf("paper", "lined"), test::pageOf("paper", "memo")},
                                             "纸", "", false, false);

    const PdfPageImage lined = pageImage(pdf, 0);
    ASSERT_EQ(lined.width, 794);
    for (int x : {lined.width / 4, lined.width / 2, lined.width * 3 / 4})
        expectEvenlySpaced(runStarts(lined, true, x, bodyTop(lined), bodyBottom(lined), linePixel), 31, 20,
                           "lined sheet, column " + std::to_string(x));

    // A memo sheet is a grid: rows 61 px apart, columns 89 px apart. A row
    // scan that lands on a grid row is one long run; one of two rows ten
    // pixels apart misses every grid row.
    const PdfPageImage memo = pageImage(pdf, 1);
    const int y = memo.height / 2;
    std::vector<int> columns = runStarts(memo, false, y, 0, memo.width, linePixel);
    if (columns.size() < 2) columns = runStarts(memo, false, y + 10, 0, memo.width, linePixel);
    expectEvenlySpaced(columns, 89, 6, "memo sheet, grid columns");
    ASSERT_GE(columns.size(), 2u);
    const int between = (columns[0] + columns[1]) / 2;
    expectEvenlySpaced(runStarts(memo, true, between, bodyTop(memo), bodyBottom(memo), linePixel), 61, 9,
                       "memo sheet, grid rows");
}

TEST(PrintPatterns, LandscapeLinedSheetsAreLinedToTheirRightEdge) {
    const std::string pdf = test::composeJob({test::pageOf("paper", "lined")}, "纸", "", true, false);
    const PdfPageImage lined = pageImage(pdf, 0);
    ASSERT_GT(lined.width, lined.height);
    const int x = lined.width * 93 / 100;
    expectEvenlySpaced(runStarts(lined, true, x, lined.height * 25 / 100, lined.height * 88 / 100, linePixel), 31, 12,
                       "landscape lined sheet near its right edge");
}

// The month's blank cells carry 45° stripes 8 px apart across the stripes,
// which is 8·√2 along a row; dated cells carry none.
TEST(PrintPatterns, OnlyTheMonthsBlankCellsAreHatched) {
    EnginePrintPage month = test::pageOf("month");
    std::vector<EnginePrintCell> cells(4);  // the first four cells of the first week have no date
    for (int d = 1; d <= 31; ++d) {
        char key[16];
        std::snprintf(key, sizeof key, "2024-03-%02d", d);
        cells.push_back({key, {}, 0});
    }
    month.cells = cells;
    const std::string pdf = test::composeJob({month}, "三月", "", false, false);
    const PdfPageImage page = pageImage(pdf, 0);

    int hatchedRows = 0;
    int rightmost = 0;
    for (int y = 0; y < page.height; ++y) {
        std::vector<int> starts = runStarts(page, false, y, 0, page.width, hatchPixel);
        // The longest stretch of runs spaced like the stripes.
        std::size_t best = 0, length = 1;
        int end = 0;
        for (std::size_t i = 1; i < starts.size(); ++i) {
            const int gap = starts[i] - starts[i - 1];
            length = (gap >= 10 && gap <= 13) ? length + 1 : 1;
            if (length > best) {
                best = length;
                end = starts[i];
            }
        }
        if (best >= 12) {
            ++hatchedRows;
            rightmost = std::max(rightmost, end);
        }
    }
    // A cell is at least 26 mm (98 px) tall; four of seven columns are blank.
    EXPECT_GE(hatchedRows, 90);
    EXPECT_LT(rightmost, page.width * 4 / 7 + 20) << "stripes reach into a dated cell";
}

}  // namespace
}  // namespace corvelane
