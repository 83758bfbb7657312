// The engine's reply documents: decoding rules, encoding without absent
// keys, equality, and the draft the application derives from the engine's.
#include <gtest/gtest.h>

#include <string>

#include "core/engine/DocumentFields.h"
#include "core/engine/EngineNoteBody.h"
#include "core/engine/InlineTaskDraft.h"
#include "tests/engine/EngineScriptBundle.h"

namespace corvelane {
namespace {

using nlohmann::json;

// Checks how JSON documents become structs and back, without running a script. Two small builders
// supply a valid task line and a valid event; the tests change one detail at a time and check the
// decoded value, the encoded text or the DocumentDecodeError. The same rule runs through all of
// it: an absent optional field differs from an empty or zero one, in decoding, encoding and
// equality alike. The remaining tests cover fromEngine, which works out dueAt anew from the day
// and the time, and the summary text built from a draft.
json taskLineJSON() {
    return json::parse(R"({"title":"A","done":false,"tags":["x"],"scheduledAt":"","text":"A #x",
                          "line":2,"lines":[2],"indent":"  "})");
}

// Holds only the keys an event cannot do without, so a test adds the optional ones it needs.
json eventJSON() { return json::parse(R"({"title":"Trip","startAt":"2025-03-04","allDay":true})"); }

TEST(EngineNoteBodyDocument, DecodesAFullBody) {
    // The key "unknown" is there to show that extra keys in a reply are ignored, so a script may
    // add fields without breaking the decoder.
    json body = {{"events", json::array({eventJSON()})},
                 {"taskLines", json::array({taskLineJSON()})},
                 {"inlineTags", json::array({"x"})},
                 {"unknown", 1}};
    body["events"][0]["dueAt"] = "2025-03-06";
    body["events"][0]["explicitDate"] = false;
    body["events"][0]["reminderOffsetMinutes"] = 0;
    body["events"][0]["lines"] = json::array({4});
    body["taskLines"][0]["parentTitle"] = "Top";
    body["taskLines"][0]["dueAt"] = nullptr;  // null reads as absent
    const EngineNoteBody decoded = EngineNoteBody::fromJSON(body);
    ASSERT_EQ(decoded.events.size(), 1u);
    EXPECT_EQ(decoded.events[0].dueAt, "2025-03-06");
    EXPECT_EQ(decoded.events[0].explicitDate, false);
    // A reminder of 0 is a real offset and must not be taken for a missing one.
    EXPECT_EQ(decoded.events[0].reminderOffsetMinutes, 0);
    EXPECT_EQ(decoded.events[0].lines, std::vector<std::int64_t>{4});
    // The event had no tags key, which decodes to an empty optional and not to an empty list.
    EXPECT_EQ(decoded.events[0].tags, std::nullopt);
    ASSERT_EQ(decoded.taskLines.size(), 1u);
    EXPECT_EQ(decoded.taskLines[0].parentTitle, "Top");
    EXPECT_EQ(decoded.taskLines[0].dueAt, std::nullopt);
    EXPECT_EQ(decoded.taskLines[0].indent, "  ");
    EXPECT_EQ(decoded.inlineTags, std::vector<std::string>{"x"});
}

TEST(EngineNoteBodyDocument, AnEmptyBodyDecodesFromThreeEmptyLists) {
    const EngineNoteBody body = EngineNoteBody::fromJSON(json::parse(R"({"events":[],"taskLines":[],"inlineTags":[]})"));
    EXPECT_EQ(body, EngineNoteBody{});
}

// One document that must be refused. The name becomes part of the test's name and is what PrintTo
// shows in place of the whole document.
struct BrokenCase {
    const char* name;
    json document;
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

class BrokenNoteBodyTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenNoteBodyTest, FailsToDecode) {
    EXPECT_THROW(EngineNoteBody::fromJSON(GetParam().document), DocumentDecodeError);
}

// Applies one change to a valid task line and puts it in an otherwise valid body, so a decoding
// failure can only come from that change.
json withTaskLine(const std::function<void(json&)>& change) {
    json line = taskLineJSON();
    change(line);
    // nlohmann::json reads a braced list of pairs that each begin with a string as an object. The
    // inner lists use json::array so that they stay arrays whatever they hold.
    return {{"events", json::array()}, {"taskLines", json::array({line})}, {"inlineTags", json::array()}};
}

// Does for an event what withTaskLine does for a task line, leaving the task list empty.
json withEvent(const std::function<void(json&)>& change) {
    json event = eventJSON();
    change(event);
    return {{"events", json::array({event})}, {"taskLines", json::array()}, {"inlineTags", json::array()}};
}

// Values are never converted to fit: "2" is not read as 2, and 2.5 is not rounded. Optional fields
// are just as strict once present, so a textual reminder or a tags value that is not a list is an
// error and not an absence. A null counts as missing, which is why a null title fails.
INSTANTIATE_TEST_SUITE_P(
    Documents, BrokenNoteBodyTest,
    ::testing::Values(
        BrokenCase{"NoEvents", {{"taskLines", json::array()}, {"inlineTags", json::array()}}},
        BrokenCase{"NoTaskLines", {{"events", json::array()}, {"inlineTags", json::array()}}},
        BrokenCase{"NoInlineTags", {{"events", json::array()}, {"taskLines", json::array()}}},
        BrokenCase{"AList", json::array()},
        BrokenCase{"TaskLineWithoutLines", withTaskLine([](json& l) { l.erase("lines"); })},
        BrokenCase{"TaskLineWithoutIndent", withTaskLine([](json& l) { l.erase("indent"); })},
        BrokenCase{"TaskLineWithNullTitle", withTaskLine([](json& l) { l["title"] = nullptr; })},
        BrokenCase{"TaskLineWithTextualLine", withTaskLine([](json& l) { l["line"] = "2"; })},
        BrokenCase{"TaskLineWithFractionalLine", withTaskLine([](json& l) { l["line"] = 2.5; })},
        BrokenCase{"TaskLineWithNumberTag", withTaskLine([](json& l) { l["tags"] = json::array({1}); })},
        BrokenCase{"EventWithoutAllDay", withEvent([](json& e) { e.erase("allDay"); })},
        BrokenCase{"EventWithTextualReminder", withEvent([](json& e) { e["reminderOffsetMinutes"] = "5"; })},
        BrokenCase{"EventWithTagsNotAList", withEvent([](json& e) { e["tags"] = "a"; })}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// Events may come without line numbers, whereas a task line without them is refused by the
// TaskLineWithoutLines case.
TEST(NoteEventDraftDocument, AnEventWithoutLinesDecodes) {
    const NoteEventDraft event = NoteEventDraft::fromJSON(eventJSON());
    EXPECT_EQ(event.lines, std::nullopt);
    EXPECT_EQ(event.title, "Trip");
}

TEST(NoteEventDraftDocument, EncodingLeavesAbsentFieldsOut) {
    NoteEventDraft event = test::eventDraft("T", "2025-03-04", true);
    // Title comes before allDay here. Plain nlohmann::json sorts its keys and would not write this
    // order, so toJSON has to return a type that keeps insertion order.
    EXPECT_EQ(event.toJSON().dump(), R"({"title":"T","startAt":"2025-03-04","allDay":true})");
    // Zero and an empty list count as present, so both have to appear in the text below.
    event.reminderOffsetMinutes = 0;
    event.tags = std::vector<std::string>{};
    EXPECT_EQ(event.toJSON().dump(),
              R"({"title":"T","startAt":"2025-03-04","allDay":true,"reminderOffsetMinutes":0,"tags":[]})");
    // Dumping and parsing again turns the ordered document into the plain json that fromJSON is
    // given elsewhere, and runs the real text form through the round trip.
    EXPECT_EQ(NoteEventDraft::fromJSON(json::parse(event.toJSON().dump())), event);
}

TEST(NoteEventDraftDocument, EqualityTellsAbsentFromEmptyAndComparesCanonically) {
    const NoteEventDraft base = test::eventDraft("Caf\u00e9", "2025-03-04", true);
    NoteEventDraft decomposed = base;
    // An e followed by the combining accent U+0301 is canonically equal to the single character
    // U+00E9, although the bytes differ. Equality has to treat the two titles as the same text.
    decomposed.title = "Cafe\u0301";
    EXPECT_EQ(base, decomposed);

    NoteEventDraft emptyTags = base;
    emptyTags.tags = std::vector<std::string>{};
    EXPECT_NE(base, emptyTags);

    // The flag has three states: absent, true and false. All three pairs are compared, so treating
    // absent as either value would fail.
    NoteEventDraft explicitTrue = base;
    explicitTrue.explicitDate = true;
    NoteEventDraft explicitFalse = base;
    explicitFalse.explicitDate = false;
    EXPECT_NE(base, explicitTrue);
    EXPECT_NE(base, explicitFalse);
    EXPECT_NE(explicitTrue, explicitFalse);

    // The same numbers in a different order are not equal, so lines is compared as a sequence and
    // not as a set.
    NoteEventDraft otherLines = base;
    otherLines.lines = std::vector<std::int64_t>{1, 2};
    NoteEventDraft swappedLines = base;
    swappedLines.lines = std::vector<std::int64_t>{2, 1};
    EXPECT_NE(otherLines, swappedLines);
}

TEST(NoteTaskLineDraftDocument, EncodesEveryRequiredFieldAndRoundTrips) {
    NoteTaskLineDraft line = NoteTaskLineDraft::fromJSON(taskLineJSON());
    // An empty scheduledAt is still written because it is a required field, while the optional
    // parentTitle and dueAt are left out when unset.
    EXPECT_EQ(line.toJSON().dump(),
              R"({"title":"A","done":false,"tags":["x"],"scheduledAt":"","text":"A #x","line":2,"lines":[2],"indent":"  "})");
    // Sets an optional field first, so the round trip covers one that the plain sample lacks.
    line.parentTitle = "P";
    EXPECT_EQ(NoteTaskLineDraft::fromJSON(json::parse(line.toJSON().dump())), line);
}

TEST(InlineTaskDraftDocument, DecodesWithoutTheOptionalKeysButNotWithoutRequiredOnes) {
    const json draft = json::parse(R"({"title":"x","tags":[],"dueDate":"","dueTime":""})");
    EXPECT_EQ(InlineTaskDraft::fromJSON(draft).highlights, std::nullopt);
    // Each pass removes one key from a fresh copy, so the exception can be traced to that key,
    // which the message prints.
    for (const char* key : {"title", "tags", "dueDate", "dueTime"}) {
        json broken = draft;
        broken.erase(key);
        EXPECT_THROW(InlineTaskDraft::fromJSON(broken), DocumentDecodeError) << key;
    }
    json spans = draft;
    // The highlight has no text, and that alone makes the whole draft fail: the list may be
    // absent, but its entries must be complete. Adding the text below repairs the same document.
    spans["highlights"] = json::array({{{"start", 0}, {"end", 2}, {"kind", "date"}}});
    EXPECT_THROW(InlineTaskDraft::fromJSON(spans), DocumentDecodeError);
    spans["highlights"][0]["text"] = "明天";
    EXPECT_EQ(InlineTaskDraft::fromJSON(spans).highlights->at(0).text, "明天");
}

// One row for fromEngine. The day, the time and engineDueAt are the input, and the final dueAt is
// the expected result, where an empty optional means no due time.
struct EngineDraftCase {
    const char* name;
    std::string dueDate;
    std::string dueTime;
    std::optional<std::string> engineDueAt;
    std::optional<std::string> dueAt;
};

void PrintTo(const EngineDraftCase& c, std::ostream* out) { *out << c.name; }

class InlineTaskDraftFromEngineTest : public ::testing::TestWithParam<EngineDraftCase> {};

// Only dueAt is worked out anew; the other fields have to pass through unchanged, highlights
// included.
TEST_P(InlineTaskDraftFromEngineTest, ComposesTheDueTime) {
    const EngineDraftCase& c = GetParam();
    InlineTaskDraft engine = test::taskDraft("t", {"a"}, c.dueDate, c.dueTime);
    engine.dueAt = c.engineDueAt;
    engine.highlights = std::vector<InlineTaskHighlight>{{0, 1, "tag", "#a"}};
    const InlineTaskDraft draft = InlineTaskDraft::fromEngine(engine);
    EXPECT_EQ(draft.dueAt, c.dueAt);
    EXPECT_EQ(draft.title, "t");
    EXPECT_EQ(draft.tags, std::vector<std::string>{"a"});
    EXPECT_EQ(draft.dueDate, c.dueDate);
    EXPECT_EQ(draft.dueTime, c.dueTime);
    EXPECT_EQ(draft.highlights, engine.highlights);
}

// A day and a time are joined with T and given zero seconds, so 2025-03-06 and 15:00 become
// 2025-03-06T15:00:00. A day alone is used as it stands. Without a day there is no dueAt, even if
// the engine supplied one, and a day with a time replaces the engine's 1999-01-01.
INSTANTIATE_TEST_SUITE_P(
    Drafts, InlineTaskDraftFromEngineTest,
    ::testing::Values(EngineDraftCase{"DayAndTime", "2025-03-06", "15:00", std::nullopt, "2025-03-06T15:00:00"},
                      EngineDraftCase{"DayAlone", "2025-03-06", "", std::nullopt, "2025-03-06"},
                      EngineDraftCase{"TimeAlone", "", "15:00", "2025-03-06T15:00:00", std::nullopt},
                      EngineDraftCase{"EngineDueAtOverridden", "2025-03-06", "09:30", "1999-01-01", "2025-03-06T09:30:00"},
                      EngineDraftCase{"Nothing", "", "", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<EngineDraftCase>& info) { return std::string(info.param.name); });

TEST(InlineTaskDraftSummary, JoinsTagsAndDueParts) {
    const auto summary = [](std::vector<std::string> tags, std::string day, std::string time) {
        return test::taskDraft("x", std::move(tags), std::move(day), std::move(time)).summary();
    };
    // Tags are joined with 、 and the two parts with a spaced middle dot. A part with nothing to
    // show is dropped together with its label and the dot.
    EXPECT_EQ(summary({"工作", "urgent"}, "2025-03-06", "15:00"), "标签：工作、urgent · 截止：2025-03-06 15:00");
    EXPECT_EQ(summary({"a"}, "", ""), "标签：a");
    EXPECT_EQ(summary({}, "2025-03-06", ""), "截止：2025-03-06");
    // A time without a day is not shown, in line with fromEngine, which gives no dueAt for it.
    EXPECT_EQ(summary({}, "", "15:00"), "");
    EXPECT_EQ(summary({}, "", ""), "");
}

TEST(InlineTaskDraftDocument, EqualityComparesTextsCanonicallyAndKeepsAbsentApart) {
    const InlineTaskDraft a = test::taskDraft("Caf\u00e9", {}, "", "");
    InlineTaskDraft b = a;
    b.title = "Cafe\u0301";
    EXPECT_EQ(a, b);
    // The drafts were equal up to here, so the inequality comes only from an empty highlight list
    // against an absent one.
    b.highlights = std::vector<InlineTaskHighlight>{};
    EXPECT_NE(a, b);
    EXPECT_EQ(InlineTaskDraft::fromJSON(json::parse(a.toJSON().dump())), a);
    EXPECT_EQ(a.toJSON().dump(), "{\"title\":\"Caf\u00e9\",\"tags\":[],\"dueDate\":\"\",\"dueTime\":\"\"}");
}

}  // namespace
}  // namespace corvelane
