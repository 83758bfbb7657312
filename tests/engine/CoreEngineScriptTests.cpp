// The shipped engine script, run through the shared engine as the
// application runs it: the documents come back decoded, and the round trips
// the note line writer depends on hold across the bridge.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TestEngine.h"
#include "core/engine/CoreEngine.h"
#include "core/engine/CoreResourceBundle.h"
#include "tests/engine/EngineScriptBundle.h"

namespace corvelane {
namespace {

// Feeds real note text, capture lines and recurrence rules to the shipped script and checks the
// decoded values and the refusals. The tests share the engine that testEngine() returns, so they
// should not rely on being the first to use it. Parsing takes the current day as an argument,
// which keeps words such as 明天 independent of the clock. The last two tests need no script call:
// they check the order in which folders are searched for the resource bundle.
TEST(CoreEngineScript, ParsesANoteBody) {
    const EngineNoteBody body = test::testEngine()->parseNoteBody(
        "# Week #plan\r\n- [ ] Report #work 📅 2025-03-10\r\n  - [x] Draft ⏳ 2025-03-04 09:30\r\n"
        "- 明天 10:00-11:00 评审 ⏰ 15 🔁 每周 @工作\r\n```\r\n- [ ] hidden\r\n```",
        "2025-03-05");
    // The text holds three checkbox lines, but the one between the code fences is not a task.
    ASSERT_EQ(body.taskLines.size(), 2u);
    EXPECT_EQ(body.taskLines[0].title, "Report");
    EXPECT_EQ(body.taskLines[0].dueAt, "2025-03-10");
    EXPECT_EQ(body.taskLines[0].lines, std::vector<std::int64_t>{1});
    EXPECT_EQ(body.taskLines[1].title, "Draft");
    EXPECT_TRUE(body.taskLines[1].done);
    EXPECT_EQ(body.taskLines[1].scheduledAt, "2025-03-04T09:30:00");
    // The two leading spaces make Draft a child of Report, and the same spaces come back as its
    // indent.
    EXPECT_EQ(body.taskLines[1].parentTitle, "Report");
    EXPECT_EQ(body.taskLines[1].indent, "  ");

    ASSERT_EQ(body.events.size(), 1u);
    const NoteEventDraft& event = body.events[0];
    EXPECT_EQ(event.title, "评审");
    // 明天 means tomorrow, so with 2025-03-05 as today the event falls on 2025-03-06. The range
    // 10:00-11:00 then supplies both startAt and dueAt.
    EXPECT_EQ(event.startAt, "2025-03-06T10:00:00");
    EXPECT_EQ(event.dueAt, "2025-03-06T11:00:00");
    EXPECT_FALSE(event.allDay);
    EXPECT_EQ(event.explicitDate, false);
    EXPECT_EQ(event.reminderOffsetMinutes, 15);
    EXPECT_EQ(event.recurrence, "RRULE:FREQ=WEEKLY");
    EXPECT_EQ(event.layer, "工作");
    EXPECT_EQ(event.tags, std::nullopt);
    EXPECT_EQ(event.lines, std::vector<std::int64_t>{3});

    // The tags come from the heading and the Report line, in order of appearance. The word after @
    // is the event's layer and is not listed here.
    EXPECT_EQ(body.inlineTags, (std::vector<std::string>{"plan", "work"}));
}

TEST(CoreEngineScript, ACanonicalEventLineParsesBackToTheSameEvent) {
    CoreEngine& engine = *test::testEngine();
    // The title contains "@home" and quotes while the layer is also "home", so the written line
    // has to keep title text apart from the layer mark for both to come back.
    NoteEventDraft draft = test::eventDraft("Dinner @home \"late\"", "2025-03-04T19:30:15", false);
    draft.dueAt = "2025-03-04T21:00:00";
    draft.tags = std::vector<std::string>{"family"};
    draft.reminderOffsetMinutes = 0;
    draft.layer = "home";
    const std::string line = engine.canonicalEventLine(draft, "  ");
    // A day far from the event's date is passed, so a date missing from the line could not be
    // filled in correctly by chance.
    const EngineNoteBody body = engine.parseNoteBody(line, "2000-01-01");
    ASSERT_EQ(body.events.size(), 1u) << line;
    const NoteEventDraft& back = body.events[0];
    EXPECT_EQ(back.title, draft.title) << line;
    // The line carries hours and minutes only, so the 15 seconds of the original start are lost
    // and 19:30:15 comes back as 19:30:00.
    EXPECT_EQ(back.startAt, "2025-03-04T19:30:00") << line;
    EXPECT_EQ(back.dueAt, draft.dueAt) << line;
    EXPECT_EQ(back.tags, draft.tags) << line;
    EXPECT_EQ(back.reminderOffsetMinutes, 0) << line;
    EXPECT_EQ(back.layer, "home") << line;
    EXPECT_EQ(back.indent, "  ") << line;
}

TEST(CoreEngineScript, ReadsAQuickCaptureLine) {
    // 明天 gives the day after 2025-03-05 and 下午3点 gives 15:00. fromEngine then joins the two into
    // dueAt, which the summary shows without seconds.
    const InlineTaskDraft engineDraft = test::testEngine()->parseTaskDraft("明天下午3点 开会 #工作 #周会", "2025-03-05");
    const InlineTaskDraft draft = InlineTaskDraft::fromEngine(engineDraft);
    EXPECT_EQ(draft.title, "开会");
    EXPECT_EQ(draft.tags, (std::vector<std::string>{"工作", "周会"}));
    EXPECT_EQ(draft.dueAt, "2025-03-06T15:00:00");
    EXPECT_EQ(draft.summary(), "标签：工作、周会 · 截止：2025-03-06 15:00");
    ASSERT_TRUE(draft.highlights.has_value());
    EXPECT_EQ(draft.highlights->size(), 4u);
}

TEST(CoreEngineScript, ExpandsRecurrencesAndOrdersTasks) {
    CoreEngine& engine = *test::testEngine();
    // January 31 lies before the range and is not listed. February has no 31st, so the day drops
    // to 28, and March and April stay on 28 because each step goes on from the previous result.
    EXPECT_EQ(engine.expandRecurrence("FREQ=MONTHLY", "2025-01-31", "2025-02-01", "2025-04-30"),
              (std::vector<std::string>{"2025-02-28", "2025-03-28", "2025-04-28"}));
    // Manual orders may be fractions, so 1.5 comes before 2, and the task without an order goes
    // last although it was sent first.
    EXPECT_EQ(engine.sortTasksManualOrder(
                  R"({"tasks":[{"id":"c"},{"id":"b","manualOrder":2},{"id":"a","manualOrder":1.5}]})"),
              (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CoreEngineScript, ScriptRefusalsArriveAsTheirCodes) {
    CoreEngine& engine = *test::testEngine();
    try {
        engine.parseNoteBody("- [ ] x", "not a day");
        FAIL() << "no error";
    } catch (const CoreEngineError& error) {
        EXPECT_EQ(error.code(), CoreEngineErrorCode::invalidArgument);
        EXPECT_EQ(error.message(), "today must be a day key yyyy-MM-dd");
    }
    EXPECT_THROW(engine.expandRecurrence("weekly", "2025-01-01", "2025-01-01", "2025-02-01"), CoreEngineError);
}

// Ill-formed UTF-8 reads as U+FFFD in a note body as in typed text, and
// the line model and recurrence bound hold across the bridge.
TEST(CoreEngineScript, HostileInputIsReadOrRefusedWithItsCode) {
    CoreEngine& engine = *test::testEngine();
    // The literal is split before "Beta" because B is a hex digit and would be absorbed by \xA8.
    // The bytes E2 80 A8 are U+2028, which stays inside the title and does not start a new line,
    // so there are two tasks.
    const EngineNoteBody body = engine.parseNoteBody("- [ ] bad\xFF" " byte\n- [ ] Alpha\xE2\x80\xA8" "Beta", "2025-03-05");
    ASSERT_EQ(body.taskLines.size(), 2u);
    EXPECT_EQ(body.taskLines[0].title, "bad\uFFFD byte");
    EXPECT_EQ(body.taskLines[1].title, "Alpha\u2028Beta");
    EXPECT_EQ(engine.parseTaskDraft("bad\xFF", "2025-03-05").title, "bad\uFFFD");
    try {
        // Nearly ten thousand years of daily occurrences is over 3.6 million days, far above the
        // limit, so the request is refused and no shortened list is returned.
        engine.expandRecurrence("FREQ=DAILY", "0001-01-01", "0001-01-01", "9999-12-31");
        FAIL() << "no error";
    } catch (const CoreEngineError& error) {
        EXPECT_EQ(error.code(), CoreEngineErrorCode::invalidArgument);
        EXPECT_EQ(error.message(), "the range holds more than 10000 occurrences");
    }
}

TEST(CoreResourceBundleLookup, TheDevelopmentFolderComesFirst) {
    ::setenv(kCoreResourceDirVariable, "/somewhere/dev", 1);
    // The list is built while the variable is set, and the variable is removed before the first
    // assertion, so a failing ASSERT cannot leave it behind for later tests.
    const auto candidates = coreResourceCandidates();
    ::unsetenv(kCoreResourceDirVariable);
    ASSERT_GE(candidates.size(), 3u);
    EXPECT_EQ(candidates[0], "/somewhere/dev");
    EXPECT_EQ(candidates[1].filename(), "corvelane");
    EXPECT_EQ(candidates[1].parent_path().filename(), "share");
    // The third candidate sits beside share under the same prefix: if the second is
    // /usr/share/corvelane, the third is a folder directly in /usr.
    EXPECT_EQ(candidates[2], candidates[1].parent_path().parent_path() / candidates[2].filename());
}

TEST(CoreResourceBundleLookup, TheFirstCandidateHoldingTheBundleWins) {
    const std::filesystem::path missing = "/nonexistent/corvelane";
    // Stops the test here if no bundle is found, since the next line dereferences the optional.
    ASSERT_TRUE(coreResourceBundle().has_value());  // the build tree's bundle
    const std::filesystem::path resources = coreResourceBundle()->parent_path();
    // The missing folder is skipped and the search ends at the second entry. The result is the
    // bundle's own path inside that folder, not the folder.
    EXPECT_EQ(findCoreResourceBundle({missing, resources, "/"}), resources / kCoreResourceBundleName);
    EXPECT_EQ(findCoreResourceBundle({missing}), std::nullopt);
}

}  // namespace
}  // namespace corvelane
