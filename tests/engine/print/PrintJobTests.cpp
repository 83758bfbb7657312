// Whole print jobs through the real renderer: WebKit prints each sheet,
// poppler and cairo size and merge the pages, and poppler reads the result
// back. Needs a display (the suite runs under xvfb-run where there is none).
#include "core/engine/print/PrintDocument.h"
#include "core/engine/print/PrintPDFComposer.h"
#include "core/engine/print/PrintPDFError.h"
#include "app/shell/print/gtk/WebKitPrintRenderer.h"
#include "platform/pdf/PdfPages.h"
#include "platform/webkit/GLibError.h"

#include "PrintJobSupport.h"
#include "support/TempDir.h"

#include "PrintTestPages.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

namespace corvelane {
namespace {

using test::printJob;
using test::sharedRenderer;

// The fields are filled by position, so the values must follow the order of the record: the three
// left absent are the sort time, the note and its summaries.
EnginePrintItem entry(std::string title, std::string date, std::string time, bool done = false, bool event = false) {
    return EnginePrintItem{"id", std::move(title), std::move(date), std::move(time), std::nullopt, done, event,
                           std::nullopt, std::nullopt};
}

// The order is week, month, note, day, list, paper. The tests rely on it: they take pages by
// index, and the table of expected texts has its rows in the same order.
std::vector<EnginePrintPage> oneOfEachLayout() {
    std::vector<EnginePrintPage> pages;

    EnginePrintPage week = test::pageOf("week");
    std::vector<EnginePrintDay> days;
    // 4 to 10 March 2024 runs from Monday to Sunday, so days[0] is the 4th and days[2] the 6th.
    for (int d = 4; d <= 10; ++d) days.push_back({"2024-03-" + std::string(d < 10 ? "0" : "") + std::to_string(d), {}, 0});
    days[0].items = {entry("晨跑 #健康", "2024-03-04", "07:00")};
    days[2].items = {entry("发布会", "2024-03-06", "", false, true)};
    // The count alone makes the sheet print "另 2 项，见后附明细"; the day itself has no items.
    days[4].overflow = 2;
    week.days = days;
    pages.push_back(week);

    EnginePrintPage month = test::pageOf("month");
    // With weeks that begin on Monday, Friday is the fifth column, so four cells without a date
    // come first. With the 31 days that makes 35 cells, five full rows.
    std::vector<EnginePrintCell> cells(4);  // March 2024 begins on a Friday
    for (int d = 1; d <= 31; ++d) {
        char key[16];
        std::snprintf(key, sizeof key, "2024-03-%02d", d);
        cells.push_back({key, {}, 0});
    }
    // cells[4 + n] is day n + 1, so this is 5 March and the overflow below belongs to 20 March.
    cells[4 + 4].items = {entry("交房租", "2024-03-05", "")};
    cells[4 + 19].overflow = 3;
    month.cells = cells;
    pages.push_back(month);

    EnginePrintPage note = test::pageOf("note");
    // The parts are set by hand and are independent of the job: this sheet shows "第 1 / 2 页" for
    // the note and "版面 3 / 6" for the job.
    note.part = 1;
    note.parts = 2;
    note.lines = std::vector<EnginePrintNoteLine>{{"heading", "项目计划"}, {"task", "写提纲"}, {"done", "订会议室"},
                                                  {"event", "2024-03-08 评审会"}, {"text", "备注：带电脑"}};
    pages.push_back(note);

    EnginePrintPage day = test::pageOf("day");
    day.items = std::vector<EnginePrintItem>{entry("早会", "2024-03-05", "09:00"), entry("写周报", "2024-03-05", "", true)};
    pages.push_back(day);

    EnginePrintPage list = test::pageOf("list");
    EnginePrintItem withNote = entry("买菜 #生活", "2024-03-05", "18:30");
    withNote.noteSummaries = std::vector<std::string>{"菜单：番茄、鸡蛋"};
    list.items = std::vector<EnginePrintItem>{withNote, entry("Call Alice", "2024-03-07", "")};
    pages.push_back(list);

    pages.push_back(test::pageOf("paper", "dots"));
    return pages;
}

TEST(PrintJob, OneSheetOfEachLayoutGivesOneA4PageEachInOrderWithItsText) {
    std::vector<EnginePrintPage> pages = oneOfEachLayout();
    std::vector<platform::PdfPageInfo> pdf = printJob(pages, "三月计划", "2024-03", false, true);
    // This must stop the test on a wrong count, because the loop below uses the page index on a
    // table of six rows.
    ASSERT_EQ(pdf.size(), 6u);

    // One row per page, in the order of oneOfEachLayout. Dates on the week and list sheets are
    // written without leading zeros (3.4), while the month's day numbers have two digits (05). The
    // event without a time on the week sheet is expected as "全天".
    const std::vector<std::vector<std::string>> expected = {
        {"CORVELANE", "WEEKLY", "PLANNER", "周一", "周日", "3.4", "3.10", "晨跑", "#健康", "07:00", "发布会", "全天",
         "另 2 项，见后附明细"},
        {"CORVELANE", "MONTHLY", "CALENDAR", "一", "日", "05", "交房租", "31", "另 3 项，见清单版式"},
        {"CORVELANE", "NOTE", "APPENDIX", "笔记 / NOTE", "第 1 / 2 页", "项目计划", "写提纲", "✓", "订会议室",
         "2024-03-08 评审会", "备注：带电脑"},
        {"CORVELANE", "DAILY", "PLAN", "事项 / TASK", "时间", "早会", "09:00", "写周报"},
        {"CORVELANE", "CHECKLIST", "日期 · 时间", "买菜", "#生活", "3.5 18:30", "菜单：番茄、鸡蛋", "Call Alice", "3.7"},
        {"CORVELANE", "BLANK", "SHEET"},
    };
    for (std::size_t i = 0; i < pdf.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_NEAR(pdf[i].width, 595.5, 0.01);
        EXPECT_NEAR(pdf[i].height, 842.25, 0.01);
        for (const std::string& piece : expected[i]) EXPECT_TRUE(test::shows(pdf[i], piece)) << piece;
        char number[24];
        // Pages also carry a number of at least two digits, so the first one shows "01".
        std::snprintf(number, sizeof number, "%02zu", i + 1);
        for (const std::string& piece : {std::string("三月计划"), std::string("2024-03"), std::string(number),
                                         "版面 " + std::to_string(i + 1) + " / 6", std::string("岚序笺")})
            EXPECT_TRUE(test::shows(pdf[i], piece)) << piece;
    }
    // Texts of one page do not leak onto another.
    EXPECT_FALSE(test::shows(pdf[0], "交房租"));
    // The texts looked for here were found above on other pages of the same job, so their absence
    // means something.
    EXPECT_FALSE(test::shows(pdf[5], "早会"));
    EXPECT_FALSE(test::shows(pdf[4], "PLANNER"));
}

TEST(PrintJob, LandscapeSheetsGiveLandscapePages) {
    std::vector<EnginePrintPage> pages = oneOfEachLayout();
    // Just the week and the list are printed, so the list becomes sheet 2 of 2 although it is the
    // fifth in the helper's order.
    std::vector<platform::PdfPageInfo> pdf = printJob({pages[0], pages[4]}, "横向", "", true, false);
    ASSERT_EQ(pdf.size(), 2u);
    for (const platform::PdfPageInfo& page : pdf) {
        EXPECT_NEAR(page.width, 842.25, 0.01);
        EXPECT_NEAR(page.height, 595.5, 0.01);
    }
    EXPECT_TRUE(test::shows(pdf[0], "晨跑"));
    EXPECT_TRUE(test::shows(pdf[1], "版面 2 / 2"));
}

TEST(PrintJob, AnEmptyJobFailsWithEmptyOutput) {
    try {
        // An empty list has to throw. An exception of another type is not caught here and fails
        // the test as well.
        PrintPDFComposer::composePDF({}, false, sharedRenderer());
        FAIL();
    } catch (const PrintPDFError& e) {
        EXPECT_EQ(e, PrintPDFError::emptyOutput());
    }
}

TEST(PrintJob, AFileThatCannotBeLoadedFailsWithTheNavigationError) {
    test::TempDir dir;
    // missing.html is never written, so the load itself fails. The shared renderer is used on
    // purpose of the check that follows: a failed load must not spoil it for later jobs.
    EXPECT_THROW(sharedRenderer().renderSheet(dir.path() / "missing.html", dir.path() / "missing.pdf", false),
                 platform::GLibError);
    // The view serves the next sheet normally afterwards.
    std::vector<platform::PdfPageInfo> pdf = printJob({test::pageOf("list")}, "之后", "", false, false);
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_TRUE(test::shows(pdf[0], "之后"));
}

TEST(PrintJob, ScratchFilesDoNotStayInTheRecentDocuments) {
    {
        // This test makes its own renderer in an inner block, so that it is destroyed before the
        // recent documents are read.
        WebKitPrintRenderer renderer;
        PrintPDFComposer::composePDF({PrintDocument::html(test::pageOf("list"), 0, 1, "", "", false, false)}, false,
                                     renderer);
    }
    std::vector<std::string> leftovers;
    GList* items = gtk_recent_manager_get_items(gtk_recent_manager_get_default());
    for (GList* at = items; at; at = at->next) {
        // The text is copied into a string, because the entry that owns it is released below.
        std::string uri = gtk_recent_info_get_uri(static_cast<GtkRecentInfo*>(at->data));
        if (uri.find("corvelane-print-") != std::string::npos) leftovers.push_back(uri);
    }
    // The caller owns both the list and a reference to each entry, so both are given back here.
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(gtk_recent_info_unref));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(leftovers.empty()) << leftovers.front();
}

// The view's printer looks only at the file printer while it prints; the
// process's own choice of print backends (which any GTK print panel in it
// lists printers from) is the same afterwards, on success and on failure.
TEST(PrintJob, ThePrintBackendsOfTheProcessAreTheSameAfterAPrint) {
    sharedRenderer();  // starts GTK, whose settings these are
    GtkSettings* settings = gtk_settings_get_default();
    ASSERT_NE(settings, nullptr);
    gchar* original = nullptr;
    g_object_get(settings, "gtk-print-backends", &original, nullptr);
    // A known value that names two backends makes any change left behind by the print visible
    // afterwards.
    g_object_set(settings, "gtk-print-backends", "cups,file", nullptr);
    std::vector<platform::PdfPageInfo> pdf = printJob({test::pageOf("list")}, "打印后端", "", false, false);
    gchar* after = nullptr;
    g_object_get(settings, "gtk-print-backends", &after, nullptr);
    // The settings object is shared by the process, so the earlier value goes back for the tests
    // that run later. g_object_get returned copies of both strings, which is why each is freed.
    g_object_set(settings, "gtk-print-backends", original, nullptr);
    g_free(original);
    EXPECT_EQ(pdf.size(), 1u) << "the file printer is found among the backends";
    EXPECT_STREQ(after, "cups,file");
    g_free(after);
}

}  // namespace
}  // namespace corvelane
