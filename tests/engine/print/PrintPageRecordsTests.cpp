// Reading and writing the engine's print page documents.
#include "core/engine/print/EnginePrintPage.h"

#include <nlohmann/json.hpp>

#include "PrintTestPages.h"

#include <gtest/gtest.h>

namespace corvelane {
namespace {

using nlohmann::json;

// "extra" is a key the record has no field for, and done and event differ so that swapping them
// would show.
json fullItem() {
    return json::parse(R"({"id":"tsk_1","title":"买菜 #生活","date":"2024-03-05","time":"09:30","sortTime":"0930",
        "done":true,"event":false,"note":"nte_1","noteSummaries":["周会纪要"],"extra":1})");
}

TEST(PrintPageRecords, ReadsEveryFieldOfEachRecord) {
    json page = {{"kind", "week"},
                 {"date", "2024-03-04"},
                 {"days", json::array({{{"date", "2024-03-05"}, {"items", json::array({fullItem()})}, {"overflow", 2}}})},
                 {"cells", json::array({{{"items", json::array()}, {"overflow", 0}}})},
                 {"items", json::array({fullItem()})},
                 {"paper", "dots"},
                 {"id", "p1"},
                 {"title", "T"},
                 {"lines", json::array({{{"kind", "heading"}, {"text", "标题"}}})},
                 {"part", 2},
                 {"parts", 3}};
    EnginePrintPage read = decodePrintPage(page);

    // Values are given by position: "0930" is the sort time, and the last two are the note's id
    // and the summaries. Nothing stands for "extra", so the comparison below also shows that
    // unknown keys are ignored.
    EnginePrintItem item{"tsk_1", "买菜 #生活", "2024-03-05", "09:30", "0930", true, false, "nte_1",
                         std::vector<std::string>{"周会纪要"}};
    EnginePrintPage expected;
    expected.kind = "week";
    expected.date = "2024-03-04";
    expected.days = std::vector<EnginePrintDay>{{"2024-03-05", {item}, 2}};
    // The cell in the input has no date, which reads as nullopt and not as empty text.
    expected.cells = std::vector<EnginePrintCell>{{std::nullopt, {}, 0}};
    expected.items = std::vector<EnginePrintItem>{item};
    expected.paper = "dots";
    expected.id = "p1";
    expected.title = "T";
    expected.lines = std::vector<EnginePrintNoteLine>{{"heading", "标题"}};
    expected.part = 2;
    expected.parts = 3;
    EXPECT_EQ(read, expected);
}

// A list that is missing differs from one that is empty: items has no value here, while "items":
// [] would give it an empty vector.
TEST(PrintPageRecords, APageWithOnlyItsKindHasEveryOtherFieldAbsent) {
    EnginePrintPage page = decodePrintPage(json{{"kind", "list"}});
    EXPECT_EQ(page, test::pageOf("list"));
    EXPECT_FALSE(page.items.has_value());
    EXPECT_FALSE(page.part.has_value());
}

TEST(PrintPageRecords, NullReadsAsAbsentForOptionalFields) {
    json page = {{"kind", "month"}, {"days", nullptr}, {"paper", nullptr}, {"part", nullptr}};
    EXPECT_EQ(decodePrintPage(page), test::pageOf("month"));
    // The date is optional for a cell but required for a day, where null is refused as missing
    // (DayWithNullDate below).
    EnginePrintCell cell = decodePrintCell(json{{"date", nullptr}, {"items", json::array()}, {"overflow", 0}});
    EXPECT_FALSE(cell.date.has_value());
}

TEST(PrintPageRecords, EmptySummariesAndMissingSummariesStayDifferent) {
    json withEmpty = fullItem();
    withEmpty["noteSummaries"] = json::array();
    json without = fullItem();
    without.erase("noteSummaries");
    EXPECT_NE(decodePrintItem(withEmpty), decodePrintItem(without));
    // An optional without a value is unequal to any vector, so this holds only if the empty list
    // was kept.
    EXPECT_EQ(decodePrintItem(withEmpty).noteSummaries, std::vector<std::string>{});
}

// The parser stores 3.0 as a floating-point number. It is accepted because nothing is lost in
// converting it, whereas 1.5 is refused in the cases below.
TEST(PrintPageRecords, WholeNumbersWrittenWithAFractionStillReadAsIntegers) {
    EXPECT_EQ(decodePrintDay(json::parse(R"({"date":"d","items":[],"overflow":3.0})")).overflow, 3);
}

// One malformed reply. The name becomes part of the test's name, so it has to be unique and made
// of letters and digits.
struct BadReply {
    const char* name;
    const char* json;
    const char* place;  // the part of the error text that names the offending value
};

class PrintPageRecordsRejects : public ::testing::TestWithParam<BadReply> {};

TEST_P(PrintPageRecordsRejects, AReplyOfTheWrongShapeAsAWhole) {
    // Parsing stands outside the try block, so a case that is not valid JSON does not pass as a
    // rejected reply.
    json reply = json::parse(GetParam().json);
    try {
        decodePrintPages(reply);
        FAIL() << "accepted " << GetParam().json;
    } catch (const EnginePrintDecodeError& e) {
        // Just a part of the message is compared, so the wording around the named place may
        // change.
        EXPECT_NE(std::string(e.what()).find(GetParam().place), std::string::npos) << e.what();
    }
}

// Positions count from zero, so "[1]" is the second page, and it is refused although the first is
// well formed. A required field set to null is reported as missing, the same as one left out. The
// last case is 2^64 - 1, which JSON can write and an unsigned 64-bit number can hold, but a signed
// one cannot.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintPageRecordsRejects,
    ::testing::Values(
        BadReply{"NotAList", R"({"kind":"week"})", "list of pages"},
        BadReply{"PageNotAnObject", R"([{"kind":"week"}, 3])", "[1]"},
        BadReply{"MissingKind", R"([{"date":"2024-01-01"}])", "\"kind\" is missing"},
        BadReply{"DayWithoutDate", R"([{"kind":"week","days":[{"items":[],"overflow":0}]}])", "[0].days[0]"},
        BadReply{"DayWithNullDate", R"([{"kind":"week","days":[{"date":null,"items":[],"overflow":0}]}])",
                 "\"date\" is missing"},
        BadReply{"TextForBoolean",
                 R"([{"kind":"list","items":[{"id":"a","title":"t","date":"","time":"","done":"yes","event":false}]}])",
                 "\"done\" is not a boolean"},
        BadReply{"FractionalCount", R"([{"kind":"week","days":[{"date":"d","items":[],"overflow":1.5}]}])",
                 "\"overflow\" is not an integer"},
        BadReply{"CountAsText", R"([{"kind":"note","part":"1"}])", "\"part\" is not an integer"},
        BadReply{"ItemsNotAList", R"([{"kind":"list","items":{}}])", "\"items\" is not a list"},
        BadReply{"SummaryNotText",
                 R"([{"kind":"list","items":[{"id":"a","title":"t","date":"","time":"","done":false,"event":false,"noteSummaries":[1]}]}])",
                 "noteSummaries[0]"},
        BadReply{"NoteLineWithoutText", R"([{"kind":"note","lines":[{"kind":"task"}]}])", "[0].lines[0]"},
        BadReply{"CountTooLarge", R"([{"kind":"note","parts":18446744073709551615}])", "64-bit"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintPageRecords, WritingKeepsTableOrderAndLeavesAbsentFieldsOut) {
    EnginePrintPage page;
    page.kind = "note";
    page.lines = std::vector<EnginePrintNoteLine>{{"task", "x"}};
    page.parts = 2;
    // The comparison is made on text, so it also fixes the order of the keys: parts is set without
    // part, and the output has no gap or null for it.
    EXPECT_EQ(encodePrintPage(page).dump(), R"({"kind":"note","lines":[{"kind":"task","text":"x"}],"parts":2})");

    EnginePrintItem item{"i", "t", "2024-01-02", "", std::nullopt, false, true, std::nullopt, std::nullopt};
    // An empty time and a false flag are values and are written; only fields without a value, here
    // the sort time, the note and the summaries, are left out.
    EXPECT_EQ(encodePrintItem(item).dump(),
              R"({"id":"i","title":"t","date":"2024-01-02","time":"","done":false,"event":true})");
    // A default cell still writes its items and its overflow, and omits just the date.
    EXPECT_EQ(encodePrintCell(EnginePrintCell{}).dump(), R"({"items":[],"overflow":0})");
}

// The input has the cases that are easily lost on the way: a cell without a date, an empty list of
// summaries and a note with no lines.
TEST(PrintPageRecords, WrittenDocumentsReadBackEqual) {
    json original = json::parse(R"([{"kind":"month","cells":[{"items":[],"overflow":0},
        {"date":"2024-03-01","items":[{"id":"a","title":"t","date":"2024-03-01","time":"","done":false,"event":true,
        "noteSummaries":[]}],"overflow":4}]},{"kind":"note","lines":[],"part":1,"parts":1,"title":"n"}])");
    std::vector<EnginePrintPage> pages = decodePrintPages(original);
    json written = json::array();
    // Passing through text turns the writer's output, which keeps its own key order, into the
    // plain json the reader takes. Since that type sorts its keys, the records are compared and
    // not the documents.
    for (const EnginePrintPage& p : pages) written.push_back(json::parse(encodePrintPage(p).dump()));
    EXPECT_EQ(decodePrintPages(written), pages);
}

}  // namespace
}  // namespace corvelane
