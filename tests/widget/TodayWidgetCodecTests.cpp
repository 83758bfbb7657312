// The snapshot file's byte form: exact encoding, and what every kind of file
// the widget may meet decodes to.
#include "core/snapshot/WidgetSnapshotCodec.h"
#include "platform/BoundedJSON.h"

#include "widget/TodayWidgetPrinters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvelane {
namespace {

// Takes the titles in snapshot order and leaves completion aside, so a completed task counts like
// an open one.
std::vector<std::string> titlesOf(const TodaySnapshot& snapshot) {
    std::vector<std::string> titles;
    for (const auto& task : snapshot.tasks) titles.push_back(task.title);
    return titles;
}

// Balanced lists inside one another: nested(2) is "[[]]". A depth of n adds n levels below the
// place where the text is inserted.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// An empty title list and no list at all are different expectations: the first is an accepted file
// without tasks, the second a file that is refused as a whole.
struct DecodeCase {
    const char* name;
    std::string bytes;
    // None: the whole file counts as TodaySnapshot::empty().
    std::optional<std::vector<std::string>> titles;
};

// Shared by the table and the field-by-field test, and also the base of two broken variants: one
// loses its final brace, the other gains "{}" after it. The title holds escaped quotes and an
// escaped slash, so it decodes to: Call "Ann"/Bob.
const std::string written =
    R"({"generatedAt":"2026-03-01T08:00:00Z","tasks":[{"id":"tsk_1","isCompleted":false,"title":"买牛奶"},)"
    R"({"id":"tsk_2","isCompleted":true,"title":"Call \"Ann\"\/Bob"}],"workspaceId":"wsp_a"})";

// The refused cases show that decoding is all or nothing: one task without isCompleted also
// discards the good task before it. For repeated keys the type of the last value decides, so
// workspaceId 5 then "w" is accepted, while "w" then 5 is refused. Unknown keys may hold values of
// any shape, but these still count towards the nesting bound.
std::vector<DecodeCase> decodeCases() {
    return {
        {"as the application writes it", written, std::vector<std::string>{"买牛奶", "Call \"Ann\"/Bob"}},
        {"any key order, white space and escapes",
         "\xEF\xBB\xBF { \"tasks\" : [ {\"title\":\"\\u4eca\\u5929\\n\\t<b>&amp;%s</b>\", \"isCompleted\" : false,"
         " \"id\":\"t\"} ],\n \"workspaceId\":\"w\", \"generatedAt\":\"\" }\n",
         std::vector<std::string>{"今天\n\t<b>&amp;%s</b>"}},
        {"no tasks", R"({"generatedAt":"g","tasks":[],"workspaceId":"w"})", std::vector<std::string>{}},
        {"every task completed",
         R"({"generatedAt":"g","tasks":[{"id":"1","isCompleted":true,"title":"a"},{"id":"2","isCompleted":true,"title":"b"}],"workspaceId":"w"})",
         std::vector<std::string>{"a", "b"}},
        {"extra keys at both levels, of any shape",
         R"({"generatedAt":"g","v":2,"x":{"tasks":7},"tasks":[{"id":"1","due":null,"isCompleted":false,"title":"a","tags":[["x"],{"y":[]}]}],"workspaceId":"w","z":[true]})",
         std::vector<std::string>{"a"}},
        {"a key given twice, the first of the wrong type",
         R"({"generatedAt":"g","tasks":[],"workspaceId":5,"workspaceId":"w","tasks":{},"tasks":[]})",
         std::vector<std::string>{}},
        {"a key given twice: the last one counts",
         R"({"generatedAt":"g","tasks":[{"id":"1","isCompleted":false,"title":"old"}],"workspaceId":"w","tasks":[{"id":"2","isCompleted":false,"title":"new"}]})",
         std::vector<std::string>{"new"}},
        // The object is level 1: an extra value of one level less than the
        // program's bound reaches it exactly.
        {"an extra value nested to the bound", R"({"x":)" + nested(kMaxJSONNesting - 1) +
                                                   R"(,"generatedAt":"g","tasks":[],"workspaceId":"w"})",
         std::vector<std::string>{}},
        {"zero bytes", "", std::nullopt},
        {"white space only", " \n\t", std::nullopt},
        {"an empty object", "{}", std::nullopt},
        {"a top-level list", R"([{"generatedAt":"g","tasks":[],"workspaceId":"w"}])", std::nullopt},
        {"a top-level text", R"("today")", std::nullopt},
        {"no workspaceId", R"({"generatedAt":"g","tasks":[]})", std::nullopt},
        {"generatedAt null", R"({"generatedAt":null,"tasks":[],"workspaceId":"w"})", std::nullopt},
        {"workspaceId a number", R"({"generatedAt":"g","tasks":[],"workspaceId":7})", std::nullopt},
        {"tasks an object", R"({"generatedAt":"g","tasks":{},"workspaceId":"w"})", std::nullopt},
        {"a task that is a text", R"({"generatedAt":"g","tasks":["a"],"workspaceId":"w"})", std::nullopt},
        {"one task without isCompleted",
         R"({"generatedAt":"g","tasks":[{"id":"1","isCompleted":false,"title":"a"},{"id":"2","title":"b"}],"workspaceId":"w"})",
         std::nullopt},
        {"isCompleted as a text", R"({"generatedAt":"g","tasks":[{"id":"1","isCompleted":"true","title":"a"}],"workspaceId":"w"})",
         std::nullopt},
        {"isCompleted as a number", R"({"generatedAt":"g","tasks":[{"id":"1","isCompleted":1,"title":"a"}],"workspaceId":"w"})",
         std::nullopt},
        {"a number as a title", R"({"generatedAt":"g","tasks":[{"id":"1","isCompleted":false,"title":42}],"workspaceId":"w"})",
         std::nullopt},
        {"an id that is an object", R"({"generatedAt":"g","tasks":[{"id":{},"isCompleted":false,"title":"a"}],"workspaceId":"w"})",
         std::nullopt},
        {"a key given twice, the last of the wrong type",
         R"({"generatedAt":"g","tasks":[],"workspaceId":"w","workspaceId":5})", std::nullopt},
        {"a task list given twice, the last with a bad task",
         R"({"generatedAt":"g","tasks":[],"workspaceId":"w","tasks":[{"id":"1","title":"a"}]})", std::nullopt},
        {"a task key given twice, the last of the wrong type",
         R"({"generatedAt":"g","tasks":[{"id":"1","isCompleted":false,"title":"a","title":null}],"workspaceId":"w"})",
         std::nullopt},
        {"invalid UTF-8 in a title",
         "{\"generatedAt\":\"g\",\"tasks\":[{\"id\":\"1\",\"isCompleted\":false,\"title\":\"a\xC3(\"}],\"workspaceId\":\"w\"}",
         std::nullopt},
        {"a raw line break in a text",
         "{\"generatedAt\":\"g\",\"tasks\":[{\"id\":\"1\",\"isCompleted\":false,\"title\":\"a\nb\"}],\"workspaceId\":\"w\"}",
         std::nullopt},
        {"cut short", written.substr(0, written.size() - 1), std::nullopt},
        {"something after the object", written + "{}", std::nullopt},
        {"an extra value one level beyond the bound", R"({"x":)" + nested(kMaxJSONNesting) +
                                                          R"(,"generatedAt":"g","tasks":[],"workspaceId":"w"})",
         std::nullopt},
        {"an extra value nested 600 deep", R"({"x":)" + nested(600) + R"(,"generatedAt":"g","tasks":[],"workspaceId":"w"})",
         std::nullopt},
        {"not JSON", "generatedAt=now\n", std::nullopt},
        {"binary junk", std::string("\x00\xFF\x7B\x22\x00", 5), std::nullopt},
    };
}

TEST(TodayWidgetCodec, DecodesEachKindOfFile) {
    for (const auto& c : decodeCases()) {
        // The checks below do not stop the loop, so the trace is what tells which row a failure
        // belongs to.
        SCOPED_TRACE(c.name);
        TodaySnapshot decoded = WidgetSnapshotCodec::decode(c.bytes);
        if (!c.titles) {
            EXPECT_EQ(decoded, TodaySnapshot::empty());
        } else {
            // An accepted file without tasks has the same empty title list as the fallback. The
            // workspace id tells them apart, so a row that expects a list must not use the id of
            // the empty snapshot.
            EXPECT_NE(decoded.workspaceId, TodaySnapshot::empty().workspaceId);
            EXPECT_EQ(titlesOf(decoded), *c.titles);
        }
    }
}

// The table above compares titles only. Here the ids, the completion flags and both top-level
// texts are compared too, with the tasks in the order of the file.
TEST(TodayWidgetCodec, DecodesEveryFieldInFileOrder) {
    TodaySnapshot decoded = WidgetSnapshotCodec::decode(written);
    // The fields are given by position: workspace id, then time, then tasks, and in each task id,
    // title, completion. The JSON text has another order because its keys are sorted.
    TodaySnapshot expected{"wsp_a", "2026-03-01T08:00:00Z",
                           {{"tsk_1", "买牛奶", false}, {"tsk_2", "Call \"Ann\"/Bob", true}}};
    EXPECT_EQ(decoded, expected);
}

TEST(TodayWidgetCodec, EmptyIsTheLocalWorkspaceWithNothingInIt) {
    const TodaySnapshot& empty = TodaySnapshot::empty();
    EXPECT_EQ(empty.workspaceId, "wsp_macos_local");
    EXPECT_EQ(empty.generatedAt, "");
    EXPECT_TRUE(empty.tasks.empty());
    // Equal addresses show that repeated calls hand out one shared object rather than a fresh one
    // each time.
    EXPECT_EQ(&empty, &TodaySnapshot::empty());
}

TEST(TodayWidgetCodec, DecodesLongJunkWithoutBuildingIt) {
    // 50 MB that the parser must walk to the end before it can refuse it:
    // one extra key holding a huge unterminated list, then 50 MB of openers.
    std::string longList = R"({"generatedAt":"g","tasks":[],"workspaceId":"w","x":[)";
    while (longList.size() < 50u * 1024 * 1024) longList += "1,{\"a\":[true]},";
    // The text ends in a comma inside the list of "x". The three required keys before it are
    // complete and well formed, yet they must not be accepted from an unfinished file.
    EXPECT_EQ(WidgetSnapshotCodec::decode(longList), TodaySnapshot::empty());
    // Nothing but openers: a list at the top level that goes ever deeper and is never closed.
    EXPECT_EQ(WidgetSnapshotCodec::decode(std::string(50u * 1024 * 1024, '[')), TodaySnapshot::empty());

    // The same list closed is a valid file whose extra key is skipped.
    longList.pop_back();
    // Each repeated piece ends in a comma, and the last one has just been removed because JSON
    // allows none before a closing bracket. "]" then closes the list of "x" and "}" the whole
    // object.
    longList += "]}";
    EXPECT_EQ(WidgetSnapshotCodec::decode(longList), (TodaySnapshot{"w", "g", {}}));
}

// Compares the exact bytes, so a change in key order, spacing or escaping fails here even if the
// result would still decode to the same snapshot.
TEST(TodayWidgetCodec, EncodesOneSortedLine) {
    TodaySnapshot snapshot{"wsp_1/a", "2026-03-01T08:00:00Z",
                           {{"tsk_1", "a/b \"q\" \\ \n\t\r\b\f\x01 今日 \x7F", true}, {"tsk_2", "", false}}};
    // The keys are sorted at both levels, but the tasks keep their order in the snapshot. Byte
    // 0x7F stands in an ordinary literal of its own because a raw string would not interpret the
    // escape.
    EXPECT_EQ(WidgetSnapshotCodec::encode(snapshot),
              R"({"generatedAt":"2026-03-01T08:00:00Z","tasks":[)"
              R"({"id":"tsk_1","isCompleted":true,"title":"a\/b \"q\" \\ \n\t\r\b\f\u0001 今日 )"
              "\x7F"
              R"("},{"id":"tsk_2","isCompleted":false,"title":""}],"workspaceId":"wsp_1\/a"})");
    // Empty values are still written out: the time as "" and the tasks as [], since the decoder
    // refuses a file that lacks either key.
    EXPECT_EQ(WidgetSnapshotCodec::encode(TodaySnapshot{"w", "", {}}),
              R"({"generatedAt":"","tasks":[],"workspaceId":"w"})");
}

TEST(TodayWidgetCodec, EncodingThenDecodingGivesAnEqualSnapshot) {
    std::string everyByte;
    // Builds the 127 ASCII characters from 1 to 0x7F. Zero is left to the last snapshot below.
    for (int c = 1; c < 0x80; ++c) everyByte += static_cast<char>(c);
    // The strings with a NUL are built with an explicit length, as the plain constructor would
    // stop at the zero: "nul\0inside" is 3 + 1 + 6 = 10 bytes. Two tasks sharing the id "a" must
    // both survive, so neither direction may merge tasks by id.
    const std::vector<TodaySnapshot> snapshots = {
        TodaySnapshot::empty(),
        {"w", "2026-03-01T08:00:00Z", {{"1", everyByte, true}}},
        {"工作区", "", {{"a", "𝄞 emoji 😀 and \xE2\x80\xA8 separators", false}, {"a", "same id twice", true}}},
        {std::string("nul\0inside", 10), "g", {{std::string("\0", 1), "</script>", false}}},
    };
    for (const auto& snapshot : snapshots) {
        EXPECT_EQ(WidgetSnapshotCodec::decode(WidgetSnapshotCodec::encode(snapshot)), snapshot);
    }
}

TEST(TodayWidgetCodec, RefusesToEncodeTextThatIsNotUTF8) {
    struct Case {
        TodaySnapshot snapshot;
        const char* field;
    };
    // Each row has one bad field, so the name in the error shows which text was rejected. The
    // bytes are, in order, one that never occurs in UTF-8, an overlong form of "/", an encoded
    // surrogate and a three-byte character cut after two. The bad id sits in the second task,
    // which shows that checking goes past the first.
    const std::vector<Case> cases = {
        {{"w\xFF", "g", {}}, "workspaceId"},
        {{"w", "\xC0\xAF", {}}, "generatedAt"},
        {{"w", "g", {{"ok", "fine", false}, {"\xED\xA0\x80", "t", false}}}, "id"},
        {{"w", "g", {{"ok", "cut \xE4\xBB", false}}}, "title"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        try {
            WidgetSnapshotCodec::encode(c.snapshot);
            // Reached only if encode returns. The failure is recorded without leaving the loop, so
            // the remaining fields are still tried.
            ADD_FAILURE() << "encoded text that is not UTF-8";
        } catch (const WidgetSnapshotCodecError& error) {
            // Equality covers the field name as well as the kind of error. The text form quotes
            // the name, as in invalidUTF8("title"), and what() must give the same text.
            EXPECT_EQ(error, WidgetSnapshotCodecError::invalidUTF8(c.field));
            EXPECT_EQ(error.describe(), std::string("invalidUTF8(\"") + c.field + "\")");
            EXPECT_STREQ(error.what(), error.describe().c_str());
        }
    }
}

}  // namespace
}  // namespace corvelane
