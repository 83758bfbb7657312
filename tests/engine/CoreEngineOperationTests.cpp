// The typed operations: what each sends to its script function and how it
// reads the reply. Echo scripts hand the received request back so the exact
// document can be inspected.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "core/engine/CoreEngine.h"
#include "tests/engine/EngineScriptBundle.h"

namespace corvelane {
namespace {

using nlohmann::json;
using test::EngineScriptBundle;
using test::workingScript;

// Every function answers with the request it got, as JSON text, so
// canonicalEventLine (a text reply) shows its document too.
const std::string kEchoes = workingScript(
    "  canonicalEventLine: function (r) { return { ok: true, data: JSON.stringify(r) }; },\n"
    "  expandRecurrence: function (r) { return { ok: true, data: [JSON.stringify(r)] }; },\n"
    "  sortTasksManualOrder: function (r) { return { ok: true, data: [JSON.stringify(r)] }; },\n"
    "  parseTaskDraft: function (text, today) {\n"
    "    return { ok: true, data: { title: text, tags: [typeof text, typeof today], dueDate: today, dueTime: '' } };\n"
    "  },\n"
    "  echo: function (r) { return { ok: true, data: r }; },\n");

// Gives each test its own bundle and its own engine loaded with the echo script, so no script
// state passes from one test to another.
class CoreEngineOperations : public ::testing::Test {
protected:
    EngineScriptBundle bundle{kEchoes};
    // Must stay below the bundle, because members are initialised in the order of declaration and
    // this one reads the bundle's path.
    CoreEngine engine{bundle.path()};
};

// The echoed text is compared as a whole, so the key order counts as well as the content. The
// flags allDay and explicitDate and the line numbers are never sent, even though the draft has
// them.
TEST_F(CoreEngineOperations, CanonicalEventLineSendsOnlyPresentFieldsAndItsOwnIndent) {
    NoteEventDraft bare = test::eventDraft("T", "2025-03-04", true);
    // Differs from the indent passed to the call, so the expected empty indent proves that the
    // argument is sent and not the draft's own value.
    bare.indent = "\t\t";
    bare.explicitDate = false;
    bare.lines = std::vector<std::int64_t>{3};
    EXPECT_EQ(engine.canonicalEventLine(bare, ""), R"({"title":"T","startAt":"2025-03-04","indent":""})");

    // The copy keeps the tab indent, explicitDate and lines, which must still be missing from the
    // request. A reminder of 0 and an empty layer are values, not absences, so both are sent.
    NoteEventDraft full = bare;
    full.dueAt = "2025-03-05";
    full.reminderOffsetMinutes = 0;
    full.recurrence = "RRULE:FREQ=DAILY";
    full.layer = "";
    full.tags = std::vector<std::string>{"a", "b"};
    EXPECT_EQ(engine.canonicalEventLine(full, "  "),
              R"({"title":"T","startAt":"2025-03-04","dueAt":"2025-03-05","reminderOffsetMinutes":0,)"
              R"("recurrence":"RRULE:FREQ=DAILY","layer":"","tags":["a","b"],"indent":"  "})");
}

TEST_F(CoreEngineOperations, ExpandRecurrenceSendsItsFourKeysInOrder) {
    EXPECT_EQ(engine.expandRecurrence("FREQ=DAILY", "2025-01-01", "2025-02-01", "2025-03-01"),
              std::vector<std::string>{
                  R"({"rule":"FREQ=DAILY","startKey":"2025-01-01","fromKey":"2025-02-01","toKey":"2025-03-01"})"});
}

// The extra key and the number 2.5 would be lost if the bridge rebuilt the request from known
// fields. The sample is written without spaces because the script receives an object and writes it
// out again in compact form.
TEST_F(CoreEngineOperations, SortTasksManualOrderPassesTheCallersTextThrough) {
    EXPECT_EQ(engine.sortTasksManualOrder(R"({"tasks":[{"id":"b"}],"extra":[1,2.5]})"),
              std::vector<std::string>{R"({"tasks":[{"id":"b"}],"extra":[1,2.5]})"});
}

// This function takes two plain arguments, not one request object. The script puts their typeof
// results in tags, so two "string" entries prove that both arrived as text.
TEST_F(CoreEngineOperations, ParseTaskDraftHandsOverTheRawTextCharacterForCharacter) {
    // Quotes, backslashes and line breaks need escaping inside a script string literal, and U+2028
    // and U+2029 once ended such a literal, so pasting the text in carelessly would alter or break
    // it.
    const std::string typed = "say \"hi\" \\ back\\slash\nnext line\r\tU+2028:\u2028 U+2029:\u2029 ' 中文 😀";
    const InlineTaskDraft draft = engine.parseTaskDraft(typed, "2025-03-05");
    EXPECT_EQ(draft.title, typed);
    EXPECT_EQ(draft.tags, (std::vector<std::string>{"string", "string"}));
    EXPECT_EQ(draft.dueDate, "2025-03-05");
    EXPECT_EQ(engine.parseTaskDraft("", "2025-03-05").title, "");
}

TEST_F(CoreEngineOperations, RequestTextsArriveUnchanged) {
    // The space after \x01 is needed: a hex escape takes every hex digit that follows, so the "e"
    // of "end" would otherwise become part of it.
    const std::string markdown = "line\u2028separator \u2029 quote\" backslash\\ \x01 end";
    const json reply = engine.callDocument("echo", {{"markdown", markdown}});
    EXPECT_EQ(reply.at("markdown"), markdown);
}

// Each envelope is valid and says ok, but its data does not fit the operation: a number in a list
// of days, a list in place of a line, and a draft without dueTime. The failure must read like any
// other decoding failure.
TEST_F(CoreEngineOperations, RepliesOfTheWrongShapeFailToDecode) {
    EngineScriptBundle wrong(workingScript(
        "  expandRecurrence: function () { return { ok: true, data: ['2025-01-01', 3] }; },\n"
        "  canonicalEventLine: function () { return { ok: true, data: ['- line'] }; },\n"
        "  parseTaskDraft: function () { return { ok: true, data: { title: 'x', tags: [], dueDate: '' } }; },\n"));
    CoreEngine wrongEngine(wrong.path());
    const auto expectDecodeFailure = [](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const CoreEngineError& error) {
            EXPECT_EQ(error.code(), CoreEngineErrorCode::parseFailed);
            EXPECT_EQ(error.message().rfind("engine envelope decode failed: ", 0), 0u) << error.message();
        }
    };
    expectDecodeFailure([&] { wrongEngine.expandRecurrence("FREQ=DAILY", "a", "b", "c"); });
    expectDecodeFailure([&] { wrongEngine.canonicalEventLine(test::eventDraft("x", "2025-01-01", true), ""); });
    expectDecodeFailure([&] { wrongEngine.parseTaskDraft("x", "2025-01-01"); });
}

// Six threads make 100 calls each on one engine, and each request names its caller and call
// number, so a reply given to the wrong thread would not match. No call is made beforehand, so the
// threads also compete to create the context.
TEST_F(CoreEngineOperations, CallsFromManyThreadsEachGetTheirOwnReply) {
    std::vector<std::thread> callers;
    // Atomic because all the threads may count mismatches at once; the total is checked only after
    // they have been joined.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 6; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                const json reply = engine.callDocument("echo", {{"caller", t}, {"call", i}});
                if (reply != json({{"caller", t}, {"call", i}})) ++wrong;
            }
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace corvelane

namespace corvelane {
namespace {

// Reads the second field of statm, the resident page count; the first is read only to get past it.
// With 4096-byte pages, 25600 resident pages give 25600 * 4096 / 1048576 = 100. Fractions are cut
// off.
std::size_t residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

// The script engine keeps every distinct script text it has compiled; a
// request spliced into the script would stay in memory for good.
TEST(CoreEngineMemory, DistinctLargeRequestsDoNotAccumulate) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer holds freed memory back, so resident size says nothing";
#endif
    EngineScriptBundle bundle(workingScript("  size: function (r) { return { ok: true, data: r.text.length }; },\n"));
    CoreEngine engine(bundle.path());
    const std::string filler(200 * 1024, 'a');
    // Creates the context before the baseline is taken, so the engine's own start-up memory is not
    // counted as growth.
    engine.callDocument("size", {{"text", "warm-up"}});
    const std::size_t before = residentMegabytes();
    // The number in front makes each text distinct; for i = 42 the expected length is 204800 + 2 =
    // 204802. Together the texts come to about 117 MB, nearly twice the growth allowed below.
    for (int i = 0; i < 600; ++i) {
        ASSERT_EQ(engine.callDocument("size", {{"text", std::to_string(i) + filler}}),
                  filler.size() + std::to_string(i).size());
    }
    // Kept scripts would hold at least 600 x 200 KB; garbage not yet collected stays far below.
    EXPECT_LT(residentMegabytes(), before + 60) << "before: " << before;
}

}  // namespace
}  // namespace corvelane
