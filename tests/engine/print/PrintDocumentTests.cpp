// The HTML sheet of each kind of print page.
#include "core/engine/print/PrintDocument.h"

#include "PrintTestPages.h"

#include <gtest/gtest.h>

namespace corvelane {
namespace {

namespace PD = PrintDocument;
using Segment = PD::TitleSegment;

// Builds an item with a fixed id and with the optional members empty. Tests that need note
// summaries set them afterwards.
EnginePrintItem task(std::string title, std::string date = "", std::string time = "", bool done = false,
                     bool event = false) {
    return EnginePrintItem{"id", std::move(title), std::move(date), std::move(time), std::nullopt, done, event,
                           std::nullopt, std::nullopt};
}

// Counts matches that do not overlap, so aa occurs twice in aaaa. The search moves on by the size
// of what, which must not be empty for the loop to end.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The one test that compares a whole document. Style sheet and remainder are checked separately,
// so a changed rule does not fail this test, whereas any change to the elements, their order or
// the line feeds between them does.
TEST(PrintDocument, ACompleteChecklistDocument) {
    EnginePrintPage page = test::pageOf("list");
    page.items = std::vector<EnginePrintItem>{task("买菜 #生活", "2024-03-05", "09:30", true)};
    std::string html = PD::html(page, 0, 2, "清单", "三月", false, false);

    const std::string head = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>\n";
    // The offsets below are counted from the end of this head, so the test stops if it differs.
    ASSERT_TRUE(html.starts_with(head));
    std::size_t styleEnd = html.find("\n</style>");
    ASSERT_NE(styleEnd, std::string::npos);
    EXPECT_EQ(html.substr(head.size(), styleEnd - head.size()), PD::styleSheet(false));
    // Compares everything to the end of the document. One item runs through several rules here:
    // done gives the tick and the is-done class, the tag gets its own chip, and 2024-03-05 is
    // shortened to 3.5 in front of the time.
    EXPECT_EQ(html.substr(styleEnd),
              "\n</style></head><body>\n<article class=\"sheet\">\n"
              "<header class=\"p-header\"><div><span class=\"p-kicker\">CORVELANE / CHECKLIST</span><h1>清单</h1>"
              "<p class=\"p-date\">三月</p></div><span class=\"p-number\">01</span></header>\n"
              "<div class=\"list-body\"><div class=\"heading-row\"><span>事项 / TASK</span><span>日期 · 时间</span></div>"
              "<ul><li class=\"item is-done\"><span class=\"checkbox\">✓</span><div><span class=\"item-title\">买菜 "
              "<span class=\"tag-chip\">#生活</span></span><small>3.5 09:30</small></div></li></ul></div>\n"
              "<footer class=\"p-footer\"><span>岚序笺 · 给重要的事，留一点空间。</span><span>版面 1 / 2</span></footer>\n"
              "</article>\n</body></html>");
}

// Landscape swaps width and height, and the padding stays the same on both.
TEST(PrintDocument, StyleSheetSizesTheSheetAsA4AndSwapsItForLandscape) {
    std::string portrait = PD::styleSheet(false);
    std::string landscape = PD::styleSheet(true);
    EXPECT_NE(portrait.find(".sheet{width:210mm;height:297mm;padding:12mm;"), std::string::npos);
    EXPECT_NE(landscape.find(".sheet{width:297mm;height:210mm;padding:12mm;"), std::string::npos);
    // The last rule has no line feed after it, so 44 line feeds mean 45 lines. Adding or removing
    // a rule line changes this number.
    EXPECT_EQ(count(portrait, "\n") + 1, 45u);  // one rule (or rule group) per line
    EXPECT_TRUE(portrait.starts_with("*{box-sizing:border-box}\n"));
    // The leading line feed ties the rule to the start of a line, so a longer selector that merely
    // ends in .mcell would not match.
    EXPECT_NE(portrait.find("\n.mcell{min-width:0;min-height:26mm;"), std::string::npos);
}

// The page position comes in zero-based and is printed plus one. The header pads to two digits and
// the footer does not: position 0 gives 01 and 1, position 99 gives 100 in both.
TEST(PrintDocument, HeaderNumberAndFooterCountFollowThePagePosition) {
    EnginePrintPage page = test::pageOf("list");
    std::string first = PD::html(page, 0, 3, "", "", false, false);
    EXPECT_NE(first.find("<span class=\"p-number\">01</span>"), std::string::npos);
    EXPECT_NE(first.find("<span>版面 1 / 3</span>"), std::string::npos);
    std::string hundredth = PD::html(page, 99, 100, "", "", false, false);
    EXPECT_NE(hundredth.find("<span class=\"p-number\">100</span>"), std::string::npos);
    EXPECT_NE(hundredth.find("<span>版面 100 / 100</span>"), std::string::npos);
    // Empty heading texts still give the header its elements.
    EXPECT_NE(first.find("<h1></h1><p class=\"p-date\"></p>"), std::string::npos);
}

// Escaping is not idempotent: an ampersand that already belongs to an entity is escaped again, so
// &amp; turns into &amp;amp;. Text must pass through it exactly once on its way into the page.
TEST(PrintDocument, EscapesTheFourMarkupCharactersOnceAndLeavesApostrophes) {
    EXPECT_EQ(PD::escaped("a&b<c>d\"e'f &amp;"), "a&amp;b&lt;c&gt;d&quot;e'f &amp;amp;");
    EnginePrintPage page = test::pageOf("note");
    page.lines = std::vector<EnginePrintNoteLine>{{"plain", "<b>&\"'"}};
    std::string html = PD::html(page, 0, 1, "A&B <x>", "\"d\"", false, false);
    EXPECT_NE(html.find("<h1>A&amp;B &lt;x&gt;</h1>"), std::string::npos);
    EXPECT_NE(html.find("<p class=\"p-date\">&quot;d&quot;</p>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"note-title\">&lt;b&gt;&amp;&quot;'</span>"), std::string::npos);
    // The title is split before it is escaped. The raw ampersand ends the tag #a, and only then is
    // each piece escaped; in the other order the splitter would have to cope with entities.
    EXPECT_EQ(PD::titleHTML("x<y #a&b"), "x&lt;y <span class=\"tag-chip\">#a</span>&amp;b");
}

// The kind note wins over paper in both kicker and body. A blank week sheet changes its kicker but
// keeps the week grid, while a blank day sheet loses its list altogether. An unknown kind falls
// back to the checklist.
TEST(PrintDocument, KickerAndBodyFollowKindAndPaper) {
    struct Case {
        const char* kind;
        bool paper;
        const char* kicker;
        const char* bodyStart;
    } cases[] = {
        {"note", true, "CORVELANE / NOTE APPENDIX", "<div class=\"list-body\"><div class=\"heading-row\"><span>笔记"},
        {"week", true, "CORVELANE / BLANK SHEET", "<div class=\"week-grid\">"},
        {"month", false, "CORVELANE / MONTHLY CALENDAR", "<div class=\"month-dow\">"},
        {"week", false, "CORVELANE / WEEKLY PLANNER", "<div class=\"week-grid\">"},
        {"day", true, "CORVELANE / BLANK SHEET", "<div class=\"blank-sheet blank-lined\"></div>"},
        {"day", false, "CORVELANE / DAILY PLAN", "<div class=\"list-body\"><div class=\"heading-row\"><span>事项"},
        {"whatever", false, "CORVELANE / CHECKLIST", "<div class=\"list-body\">"},
    };
    for (const Case& c : cases) {
        EnginePrintPage page = test::pageOf(c.kind);
        if (c.paper) page.paper = "lined";
        // Items are set on each page, so the paper rows also show that a page with a paper style
        // does not list them.
        page.items = std::vector<EnginePrintItem>{task("ignored on paper")};
        std::string html = PD::html(page, 0, 1, "", "", false, true);
        EXPECT_EQ(PD::kicker(page), c.kicker) << c.kind;
        // Searching from the end of the page header pins the body's position as well: it follows
        // directly, with one line feed between.
        EXPECT_NE(html.find("</header>\n" + std::string(c.bodyStart)), std::string::npos) << c.kind;
    }
}

// The last argument of html asks for blank rows, but the page kind decides how many there are: 14
// on a day, 12 on a checklist, none elsewhere or on paper. No items are added here, so the counts
// hold for pages without any.
TEST(PrintDocument, BlankRowsOnlyOnDayAndChecklistPages) {
    struct Case {
        const char* kind;
        bool paper;
        std::size_t rows;
    } cases[] = {{"day", false, 14}, {"list", false, 12}, {"day", true, 0},
                 {"week", false, 0}, {"month", false, 0}, {"note", false, 0}};
    for (const Case& c : cases) {
        EnginePrintPage page = test::pageOf(c.kind);
        if (c.paper) page.paper = "dots";
        EXPECT_EQ(count(PD::html(page, 0, 1, "", "", false, true), "<li class=\"blank-row\">"), c.rows) << c.kind;
        EXPECT_EQ(count(PD::html(page, 0, 1, "", "", false, false), "<li class=\"blank-row\">"), 0u) << c.kind;
    }
}

// The class name is built from the paper style, so the style is escaped like other text; a raw
// quotation mark would end the attribute early.
TEST(PrintDocument, PaperStylesWithoutAPatternStillGiveTheirClass) {
    EnginePrintPage page = test::pageOf("paper", "grid\"x");
    EXPECT_EQ(PD::listBody(page, false), "<div class=\"blank-sheet blank-grid&quot;x\"></div>");
}

// The label comes from the position in the list and not from the date: 2024-03-01 was a Friday,
// yet the first column says 周一. Position 7 starts over, so an eighth day is 周一 again.
TEST(PrintDocument, WeekColumnsAreLabelledByPosition) {
    EnginePrintPage page = test::pageOf("week");
    std::vector<EnginePrintDay> days;
    for (int d = 1; d <= 8; ++d) days.push_back({"2024-03-0" + std::to_string(d), {}, 0});
    // An event with an empty time is shown as lasting all day, 全天. Its date is not repeated, since
    // the column header has it.
    days[1].items = {task("开会", "2024-03-02", "", false, true)};
    days[2].overflow = 3;
    page.days = days;
    std::string body = PD::weekBody(page);
    EXPECT_EQ(count(body, "<section class=\"week-day\">"), 8u);
    EXPECT_NE(body.find("<header><span>周一</span><strong>3.1</strong></header>"), std::string::npos);
    EXPECT_NE(body.find("<header><span>周日</span><strong>3.7</strong></header>"), std::string::npos);
    EXPECT_NE(body.find("<header><span>周一</span><strong>3.8</strong></header>"), std::string::npos);
    EXPECT_NE(body.find("<ul><li class=\"item\"><span class=\"event-mark\"></span><div><span class=\"item-title\">开会"
                        "</span><small>全天</small></div></li></ul>"),
              std::string::npos);
    EXPECT_NE(body.find("</ul><p class=\"overflow\">另 3 项，见后附明细</p></section>"), std::string::npos);
    // The other seven days have an overflow of zero and get no such line.
    EXPECT_EQ(count(body, "class=\"overflow\""), 1u);

    // A page without days gives an empty grid and not an error.
    EXPECT_EQ(PD::weekBody(test::pageOf("week")), "<div class=\"week-grid\"></div>");
}

// A cell without a date is a filler: it gets the is-blank class, and its items are dropped, which
// is what the search for hidden checks. The day number is kept as text, so 2024-03-05 gives 05
// with its zero, unlike the short date 3.5, and a date of just 7 gives 7.
TEST(PrintDocument, MonthCellsShowTheirDayNumberAndFillersAreHatched) {
    EnginePrintPage page = test::pageOf("month");
    page.cells = std::vector<EnginePrintCell>{
        {std::nullopt, {task("hidden")}, 0}, {"2024-03-05", {task("交房租")}, 2}, {"7", {}, 0}};
    std::string body = PD::monthBody(page);
    EXPECT_TRUE(body.starts_with("<div class=\"month-dow\"><span>一</span><span>二</span><span>三</span><span>四</span>"
                                 "<span>五</span><span>六</span><span>日</span></div><div class=\"month-grid\">"
                                 "<section class=\"mcell is-blank\"></section>"));
    EXPECT_NE(body.find("<section class=\"mcell\"><header><strong>05</strong></header><ul><li class=\"item\">"),
              std::string::npos);
    EXPECT_NE(body.find("<p class=\"overflow\">另 2 项，见清单版式</p>"), std::string::npos);
    EXPECT_NE(body.find("<header><strong>7</strong></header>"), std::string::npos);
    EXPECT_EQ(body.find("hidden"), std::string::npos);
}

// The kind picks the mark in front of a line. Only done combines a tick with a class of its own,
// heading has a class but no mark, and a kind without a rule, such as quote here, is printed as
// plain text.
TEST(PrintDocument, NoteLinesByKindAndThePartMarker) {
    EnginePrintPage page = test::pageOf("note");
    page.lines = std::vector<EnginePrintNoteLine>{
        {"task", "a"}, {"done", "b"}, {"event", "c"}, {"heading", "d"}, {"quote", "e"}};
    EXPECT_EQ(PD::noteBody(page),
              "<div class=\"list-body\"><div class=\"heading-row\"><span>笔记 / NOTE</span></div><ul>"
              "<li class=\"note-line\"><span class=\"checkbox\"></span><span class=\"note-title\">a</span></li>"
              "<li class=\"note-line is-done\"><span class=\"checkbox\">✓</span><span class=\"note-title\">b</span></li>"
              "<li class=\"note-line\"><span class=\"event-mark\"></span><span class=\"note-title\">c</span></li>"
              "<li class=\"note-line is-heading\"><span class=\"note-title\">d</span></li>"
              "<li class=\"note-line\"><span class=\"note-title\">e</span></li></ul></div>");

    // The marker appears only when a note spans more than one page, so a single part shows none.
    // With three parts it reads 1 / 3 while this test has not set part, and 2 / 3 once part is 2.
    page.parts = 1;
    EXPECT_EQ(PD::noteBody(page).find("页</span>"), std::string::npos);
    page.parts = 3;
    EXPECT_NE(PD::noteBody(page).find("<span>笔记 / NOTE</span><span>第 1 / 3 页</span></div>"), std::string::npos);
    page.part = 2;
    EXPECT_NE(PD::noteBody(page).find("<span>第 2 / 3 页</span>"), std::string::npos);
}

// The dated flag decides whether the short date comes first. Without a time an event says 全天 and a
// task says nothing, so an undated task may end up with no time element at all. A time of nothing
// but a tab counts as no time.
TEST(PrintDocument, ItemTimeTextByLayout) {
    struct Case {
        EnginePrintItem entry;
        bool dated;
        const char* small;  // empty: no time element
    } cases[] = {
        {task("t", "2024-03-05", "09:30"), true, "<small>3.5 09:30</small>"},
        {task("t", "2024-03-05", ""), true, "<small>3.5</small>"},
        {task("t", "", "09:30"), true, "<small>09:30</small>"},
        {task("t", "2024-03-05", "09:30"), false, "<small>09:30</small>"},
        {task("t", "2024-03-05", ""), false, ""},
        {task("e", "2024-03-05", "", false, true), true, "<small>3.5 全天</small>"},
        {task("e", "", "", false, true), false, "<small>全天</small>"},
        {task("t", "2024-03-05", "\t"), true, "<small>3.5</small>"},
    };
    for (const Case& c : cases) {
        std::string li = PD::item(c.entry.date, c.entry, c.dated);
        // Looks at the first character: an empty expectation means that the element must be
        // missing, because searching for an empty text would succeed on any input.
        if (*c.small)
            EXPECT_NE(li.find(c.small), std::string::npos) << li;
        else
            EXPECT_EQ(li.find("<small>"), std::string::npos) << li;
    }
}

// Events keep their mark even when done, with neither the tick nor the is-done class. Summaries
// come after the title and the time, one element each, and are escaped too.
TEST(PrintDocument, DoneEventsGetNeitherTickNorStrikeAndSummariesFollowTheTitle) {
    EXPECT_EQ(PD::item("", task("e", "", "10:00", true, true), false),
              "<li class=\"item\"><span class=\"event-mark\"></span><div><span class=\"item-title\">e</span>"
              "<small>10:00</small></div></li>");
    EnginePrintItem withNotes = task("t");
    withNotes.noteSummaries = std::vector<std::string>{"纪要 <1>", "二"};
    EXPECT_EQ(PD::item("", withNotes, false),
              "<li class=\"item\"><span class=\"checkbox\"></span><div><span class=\"item-title\">t</span>"
              "<span class=\"note-ref\">纪要 &lt;1&gt;</span><span class=\"note-ref\">二</span></div></li>");
    // An empty list must look exactly like no list, with no stray element.
    withNotes.noteSummaries = std::vector<std::string>{};
    EXPECT_EQ(PD::item("", withNotes, false), PD::item("", task("t"), false));
}

// The day is already named in the page header, so the rows show 08:00 without 3.5, and the column
// heading says 时间 only. listBody takes this from the page kind.
TEST(PrintDocument, DayPagesShowNoDatePrefix) {
    EnginePrintPage page = test::pageOf("day");
    page.items = std::vector<EnginePrintItem>{task("t", "2024-03-05", "08:00")};
    std::string body = PD::listBody(page, false);
    EXPECT_NE(body.find("<span>事项 / TASK</span><span>时间</span>"), std::string::npos);
    EXPECT_NE(body.find("<small>08:00</small>"), std::string::npos);
}

// Splits at the dashes, ignores empty pieces and needs exactly three: 2024--03-05 still has three,
// 2024-03 and 2024-03-05-01 do not and come back unchanged. Month and day are then read as
// numbers, which drops leading zeros. A piece that is no number or does not fit counts as zero, so
// 2024-ab-05 gives 0.5.
TEST(PrintDocument, ShortDates) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"2024-03-05", "3.5"}, {"2024--03-05", "3.5"}, {"2024-03", "2024-03"}, {"20240305", "20240305"},
                 {"2024-ab-05", "0.5"}, {"2024-12-31", "12.31"}, {"-2024-03-05-", "3.5"}, {"", ""},
                 {"2024-03-05-01", "2024-03-05-01"}, {"2024-+3-05", "3.5"}, {"2024-99999999999999999999-1", "0.1"}};
    for (const Case& c : cases) EXPECT_EQ(PD::shortDate(c.in), c.out) << c.in;
}

// A hash starts a tag only if a tag character follows and no ASCII letter, slash, underscore, dash
// or ampersand stands directly before it. That keeps C#, a#b and the entity &#38; as text, and in
// #a#b the letter a guards the second hash. Chinese and accented letters do not guard. Inside a
// tag, letters and digits of other scripts, dashes, slashes, underscores and combining marks are
// kept; punctuation such as ， or ) ends it.
TEST(PrintDocument, TitleSegments) {
    struct Case {
        const char* title;
        std::vector<Segment> segments;
    } cases[] = {
        {"买菜 #生活", {Segment::text("买菜 "), Segment::tag("#生活")}},
        {"C#", {Segment::text("C#")}},
        {"a#b", {Segment::text("a#b")}},
        {"#", {Segment::text("#")}},
        {"# x", {Segment::text("# x")}},
        {"(#x)", {Segment::text("("), Segment::tag("#x"), Segment::text(")")}},
        {"#a#b", {Segment::tag("#a"), Segment::text("#b")}},
        {"#a-b/c_d", {Segment::tag("#a-b/c_d")}},
        {"#标签，后", {Segment::tag("#标签"), Segment::text("，后")}},
        {"&#38;", {Segment::text("&#38;")}},
        {"x/#y _#z -#w", {Segment::text("x/#y _#z -#w")}},
        {"中文#标签", {Segment::text("中文"), Segment::tag("#标签")}},
        {"#2024 #٣", {Segment::tag("#2024"), Segment::text(" "), Segment::tag("#٣")}},
        {"é#x", {Segment::text("é"), Segment::tag("#x")}},  // a non-ASCII letter does not guard the tag
        {"#e\xCC\x81!", {Segment::tag("#e\xCC\x81"), Segment::text("!")}},  // a combined character inside a tag
        {"", {}},
    };
    // Comparing whole lists also shows that neighbouring text stays in one segment and that an
    // empty title has none.
    for (const Case& c : cases) EXPECT_EQ(PD::splitTitleSegments(c.title), c.segments) << c.title;
}

// The position is a byte offset: 买 takes three bytes and the space one, so the hash is at 4. The
// returned text includes the hash. A position without a hash, or a hash with nothing usable behind
// it, gives nullopt.
TEST(PrintDocument, ConsumeTagBodyReadsTheTagAtAHash) {
    EXPECT_EQ(PD::consumeTagBody("买 #菜篮 子", 4), std::optional<std::string>("#菜篮"));
    EXPECT_EQ(PD::consumeTagBody("# x", 0), std::nullopt);
    EXPECT_EQ(PD::consumeTagBody("ab", 1), std::nullopt);
}

}  // namespace
}  // namespace corvelane
