// Print jobs from a request to the PDF: the engine script paginates, the
// sheets are printed by WebKit and read back by poppler. A sheet that runs
// over its page loses its footer (the renderer prints one page per sheet),
// so each page showing its own "版面 i / N" proves that it fits. Needs a
// display.
#include "support/TestEngine.h"
#include "core/engine/CoreEngine.h"
#include "core/engine/print/PrintDocument.h"
#include "core/engine/print/PrintPDFComposer.h"
#include "core/engine/print/PrintRequest.h"

#include "PrintJobSupport.h"
#include "PrintTestPages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvelane {
namespace {

using nlohmann::json;

// The two lists run in parallel: sheets[i] is what the script returned and pdf[i] is the page read
// back for it. That pairing holds only when the sizes are equal, so expectEverySheetFits asserts
// this before it uses an index.
struct Job {
    std::vector<EnginePrintPage> sheets;
    std::vector<platform::PdfPageInfo> pdf;
};

// The request is read twice, once as the text the script paginates and once by printSheetOptions
// for the settings the sheets are drawn with. Both readings have to agree on things like
// orientation, or the sheets are broken for one page size and printed on another.
Job engineJob(const json& request) {
    Job job;
    job.sheets = test::testEngine()->printPages(printEngineRequestJSON(request));
    PrintSheetOptions sheet = printSheetOptions(request);
    job.pdf = test::printJob(job.sheets, sheet.paperTitle, sheet.dateLabel, sheet.landscape, sheet.blank);
    return job;
}

// The index counts from zero and the label from one, so footer(0, 3) gives "版面 1 / 3".
std::string footer(std::size_t i, std::size_t total) {
    return "版面 " + std::to_string(i + 1) + " / " + std::to_string(total);
}

// The order of the tests matters. A note is settled first, then a sheet with paper set gives BLANK
// whatever its kind says, and a kind that matches nothing falls through to CHECKLIST, which is how
// "list" gets its word.
const char* kickerWord(const EnginePrintPage& sheet) {
    if (sheet.kind == "note") return "APPENDIX";
    if (sheet.paper) return "BLANK";
    if (sheet.kind == "week") return "WEEKLY";
    if (sheet.kind == "month") return "MONTHLY";
    if (sheet.kind == "day") return "DAILY";
    return "CHECKLIST";
}

void expectEverySheetFits(const Job& job, bool landscape) {
    // A fatal assertion leaves just this helper, and it keeps the loop from reading past the end
    // of the shorter list.
    ASSERT_EQ(job.pdf.size(), job.sheets.size());
    for (std::size_t i = 0; i < job.pdf.size(); ++i) {
        SCOPED_TRACE("sheet " + std::to_string(i + 1) + " (" + job.sheets[i].kind + ")");
        // Sizes are in points and landscape swaps the two sides. They lie near exact A4 (595.28 by
        // 841.89), but further from it than the tolerance of 0.01, so a page of the exact size
        // would fail here.
        EXPECT_NEAR(job.pdf[i].width, landscape ? 842.25 : 595.5, 0.01);
        EXPECT_NEAR(job.pdf[i].height, landscape ? 595.5 : 842.25, 0.01);
        EXPECT_TRUE(test::shows(job.pdf[i], footer(i, job.pdf.size())));
        EXPECT_TRUE(test::shows(job.pdf[i], kickerWord(job.sheets[i])));
    }
}

// Entries that fill sheets quickly: long mixed-script titles, tags, note
// summaries, events and done tasks over a few days.
json busyItems(int count, int days) {
    json items = json::array();
    for (int i = 0; i < count; ++i) {
        // Three titles alternate, and the index added at the end makes each one distinct: item 4
        // is "买菜 #生活 4".
        std::string title = i % 3 == 0 ? "整理季度报告并发给财务部门确认 #工作 review numbers with the finance team"
                                       : (i % 3 == 1 ? "买菜 #生活" : "Call Alice about the contract renewal");
        // Days start at the 4th and wrap after the given number of days: with 6 days, item 7 falls
        // on 2024-03-05. The flags use different cycles, so they mix: item 0 is a done event
        // without a time, and item 4 is open and has no time.
        json item = {{"id", "t" + std::to_string(i)},
                     {"title", title + " " + std::to_string(i)},
                     {"date", "2024-03-" + std::string(i % days + 4 < 10 ? "0" : "") + std::to_string(i % days + 4)},
                     {"time", i % 4 == 0 ? "" : "09:30-10:45"},
                     {"done", i % 5 == 0},
                     {"event", i % 7 == 0}};
        // Items 1, 5, 9 and so on carry a summary. They are never the ones without a time, which
        // are 0, 4, 8.
        if (i % 4 == 1) item["noteSummaries"] = json::array({"会议纪要：确认预算、排期和负责人，下周一前回复"});
        items.push_back(item);
    }
    return items;
}

TEST(PrintEngineJob, ALongChecklistWithBlankRowsFitsEverySheet) {
    Job job = engineJob({{"title", "三月清单"},
                         {"dateLabel", "2024-03"},
                         {"items", busyItems(45, 6)},
                         {"options", {{"layout", "list"}, {"blank", true}}}});
    EXPECT_GE(job.sheets.size(), 3u);
    expectEverySheetFits(job, false);
    EXPECT_TRUE(test::shows(job.pdf[0], "三月清单"));
    // The entry may land on any sheet, so one page that shows it is enough.
    EXPECT_TRUE(std::any_of(job.pdf.begin(), job.pdf.end(), [](const auto& page) { return test::shows(page, "买菜 #生活"); }));
}

// 70 entries over 3 days put 23 or 24 on each of 4, 5 and 6 March, all in the week of the anchor.
// The week sheet cannot hold them, so list sheets follow it and the week sheet refers to them.
TEST(PrintEngineJob, ACrowdedWeekFitsAndListsItsOverflowAfterwards) {
    Job job = engineJob({{"title", "本周"},
                         {"items", busyItems(70, 3)},
                         {"options", {{"layout", "week"}, {"anchor", "2024-03-05"}}}});
    // At least two sheets are needed here, so that the first and the last are different ones.
    ASSERT_GE(job.sheets.size(), 2u);
    EXPECT_EQ(job.sheets[0].kind, "week");
    EXPECT_EQ(job.sheets.back().kind, "list");
    expectEverySheetFits(job, false);
    EXPECT_TRUE(test::shows(job.pdf[0], "见后附明细"));
}

// 15 entries fall on each of four days, more than a month cell shows. The sheet then refers to the
// list layout instead of to sheets that follow, and the request carries no title.
TEST(PrintEngineJob, ACrowdedMonthFits) {
    Job job = engineJob({{"items", busyItems(60, 4)}, {"options", {{"layout", "month"}, {"anchor", "2024-03-01"}}}});
    EXPECT_EQ(job.sheets[0].kind, "month");
    expectEverySheetFits(job, false);
    EXPECT_TRUE(test::shows(job.pdf[0], "见清单版式"));
}

TEST(PrintEngineJob, DaysNotesAndPaperFit) {
    Job days = engineJob({{"items", busyItems(30, 2)}, {"options", {{"layout", "day"}, {"blank", true}}}});
    expectEverySheetFits(days, false);

    std::string markdown = "# 周会纪要\n";
    // Every third line is ticked, beginning with the first (0, 3, 6 up to 48), so both kinds of
    // checkbox are mixed through the 50 lines.
    for (int i = 0; i < 50; ++i)
        markdown += (i % 3 ? "- [ ] " : "- [x] ") + std::string("跟进第 ") + std::to_string(i) +
                    " 项：整理材料并通知相关同事 follow up with the team\n";
    // A word of 3000 letters offers no space to break at, so the script has to reckon with its
    // wrapped height for the sheet still to fit.
    markdown += std::string(3000, 'x') + "\n";
    Job notes = engineJob({{"items", json::array({{{"id", "nte_1"}, {"title", "周会纪要"}, {"markdown", markdown}}})},
                           {"options", {{"layout", "note"}}}});
    ASSERT_GE(notes.sheets.size(), 2u);
    expectEverySheetFits(notes, false);
    // The request holds a single note, so the number of its parts equals the number of sheets.
    EXPECT_TRUE(test::shows(notes.pdf[0], "第 1 / " + std::to_string(notes.sheets.size()) + " 页"));

    // This request has no items at all; the number of sheets comes from "pages".
    Job paper = engineJob({{"options", {{"layout", "paper"}, {"paper", "memo"}, {"pages", 2}}}});
    ASSERT_EQ(paper.sheets.size(), 2u);
    expectEverySheetFits(paper, false);
}

// A landscape page is 595.5 points high instead of 842.25. Sheets broken for the portrait height
// would run over here and lose their footers.
TEST(PrintEngineJob, LandscapeSheetsFitTheirLowerPage) {
    Job job = engineJob({{"orientation", "landscape"},
                         {"items", busyItems(30, 5)},
                         {"options", {{"layout", "list"}, {"orientation", "landscape"}}}});
    expectEverySheetFits(job, true);
}

TEST(PrintEngineJob, ASheetThatRunsOverLosesItsFooter) {
    // The check above depends on this: an overfull sheet does not show its footer.
    EnginePrintPage overfull = test::pageOf("list");
    overfull.items = std::vector<EnginePrintItem>{};
    for (int i = 0; i < 60; ++i)
        overfull.items->push_back({"i", "条目 " + std::to_string(i), "2024-03-05", "", std::nullopt, false, false,
                                   std::nullopt, std::nullopt});
    std::vector<platform::PdfPageInfo> pdf = test::printJob({overfull}, "", "", false, false);
    ASSERT_EQ(pdf.size(), 1u);
    // The first entry does appear, so the missing footer below comes from the overflow and not
    // from an empty page.
    EXPECT_TRUE(test::shows(pdf[0], "条目 0"));
    EXPECT_FALSE(test::shows(pdf[0], footer(0, 1)));
}

}  // namespace
}  // namespace corvelane
