/*
 * Exercises the step that turns dated list lines of a note into calendar tasks linked to that
 * note. Each test passes a body through sync, which parses it and runs the extraction in one
 * transaction, then reads tasks, links, tags and outbox rows back from the store. GoogleTest
 * builds the fixture anew for each test, so later sync calls within a test act as edits of one
 * note. Lines are matched to earlier tasks by title.
 */
#include "core/services/NoteEventExtraction.h"
#include "core/services/NoteBodyParsing.h"

#include "support/NoteFixture.h"

#include <gtest/gtest.h>

using namespace corvelane;

namespace {

class NoteEventExtractionTest : public test::NoteStoreTest {
protected:
    NoteRecord note = insertNote("");

    // The renames map goes from new title to old title. The parser is given the fixed kToday, so a
    // relative day such as 明天 does not depend on when the tests run.
    void sync(const std::string& body, const std::map<std::string, std::string>& renames = {}) {
        note.bodyMarkdown = body;
        const EngineNoteBody parsed = parseNoteBody(note.bodyMarkdown, std::string(kToday), *test::testEngine());
        store->transaction([&] { syncExtractedEvents(*store, note, now(), renames, parsed); });
    }
    std::vector<TaskRecord> events() { return extractedEvents(*store, note.id, note.workspaceId); }
    TaskRecord only() {
        auto list = events();
        // ASSERT_EQ needs a void function, so the count is only expected here. The default record
        // then keeps an empty list from reaching front().
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? TaskRecord{} : list.front();
    }
};

TEST_F(NoteEventExtractionTest, EventLinesBecomeCalendarTasksLinkedToTheNote) {
    mark();
    sync("- 2025-03-07 10:00-11:30 Meeting #work ⏰ 15 🔁 every week @Office\n- 2025-03-08..2025-03-09 Trip");
    auto list = events();
    ASSERT_EQ(list.size(), 2u);

    const TaskRecord& meeting = list[0];
    EXPECT_EQ(meeting.title, "Meeting");
    EXPECT_EQ(meeting.source, "md-calendar");
    EXPECT_EQ(meeting.sourceRef, "Office");
    EXPECT_EQ(meeting.status, TaskStatus::open);
    EXPECT_EQ(meeting.startAt, "2025-03-07T10:00:00");
    EXPECT_EQ(meeting.scheduledAt, "2025-03-07T10:00:00");
    EXPECT_EQ(meeting.dueAt, "2025-03-07T11:30:00");
    EXPECT_EQ(meeting.reminderEnabled, 1);
    EXPECT_EQ(meeting.reminderAnchor, "start");
    EXPECT_EQ(meeting.reminderOffsetMinutes, 15);
    EXPECT_EQ(meeting.recurrence, "RRULE:FREQ=WEEKLY");
    EXPECT_EQ(meeting.externalId, meeting.id);
    EXPECT_EQ(tagsOf("task", meeting.id), std::vector<std::string>{"work"});

    const TaskRecord& trip = list[1];
    // The line names no @ layer, so the new task gets 默认, and without clock times its dates stay
    // plain days.
    EXPECT_EQ(trip.sourceRef, "默认");
    EXPECT_EQ(trip.startAt, "2025-03-08");
    EXPECT_EQ(trip.dueAt, "2025-03-09");
    EXPECT_EQ(trip.reminderEnabled, 0);
    EXPECT_FALSE(trip.reminderAnchor);
    EXPECT_FALSE(trip.recurrence);

    EXPECT_EQ(linkedTaskIds(note), (std::vector<std::string>{meeting.id, trip.id}));
    std::vector<std::string> kinds;
    for (const auto& [type, id, operation] : outboxSinceMark()) kinds.push_back(type + ":" + operation);
    // The trip has no tag, so its group is only the task and its link.
    EXPECT_EQ(kinds, (std::vector<std::string>{"task:create", "tag:create", "entity_tag:create", "link:create",
                                               "task:create", "link:create"}));
    EXPECT_EQ(auditSinceMark(), outboxSinceMark());
}

TEST_F(NoteEventExtractionTest, TwoLinesOfOneTitleMakeOneTaskWithTheSecondLinesValues) {
    sync("- 2025-03-07 Call\n- 2025-03-09 10:00 Call");
    // The second line finds the task the first one made and updates it once. Its 10:00 also turns
    // the reminder on, although the line has no ⏰.
    TaskRecord task = only();
    EXPECT_EQ(task.startAt, "2025-03-09T10:00:00");
    EXPECT_EQ(task.reminderEnabled, 1);
    EXPECT_EQ(task.revision, 1);
}

TEST_F(NoteEventExtractionTest, AReportedRenameKeepsTheTaskAndAnUnreportedOneReplacesIt) {
    sync("- 2025-03-07 Standup");
    std::string id = only().id;

    // Without this entry the new title would match no task, as the next sync shows.
    sync("- 2025-03-07 Daily standup", {{"Daily standup", "Standup"}});
    TaskRecord renamed = only();
    EXPECT_EQ(renamed.id, id);
    EXPECT_EQ(renamed.title, "Daily standup");
    EXPECT_EQ(renamed.revision, 1);

    sync("- 2025-03-07 Sync");
    EXPECT_EQ(linkedTaskIds(note).size(), 1u);
    EXPECT_NE(linkedTaskIds(note).front(), id);
    EXPECT_EQ(store->task(id, kWorkspace).title, "Daily standup") << "the old task stays";
    EXPECT_EQ(store->task(id, kWorkspace).source, "md-calendar");
}

TEST_F(NoteEventExtractionTest, ARelativeDayLeavesAnExistingTaskAlone) {
    sync("- 2025-03-07 10:00 Lunch @Home");
    TaskRecord before = only();
    mark();
    // The tag and the layer on the line are ignored along with the day, so the whole record must
    // compare equal.
    sync("- 明天 Lunch #food @Work");
    EXPECT_EQ(store->task(before.id, kWorkspace), before);
    EXPECT_TRUE(tagsOf("task", before.id).empty());
    EXPECT_TRUE(outboxSinceMark().empty());
}

TEST_F(NoteEventExtractionTest, MissingFieldsKeepTheTasksRecurrenceAndLayer) {
    sync("- 2025-03-07 Yoga 🔁 every week @Gym");
    sync("- 2025-03-07 09:00 Yoga");
    TaskRecord task = only();
    EXPECT_EQ(task.recurrence, "RRULE:FREQ=WEEKLY");
    EXPECT_EQ(task.sourceRef, "Gym");
    EXPECT_EQ(task.startAt, "2025-03-07T09:00:00");

    // An empty layer is no layer for an existing task.
    EngineNoteBody body = parseNoteBody("- 2025-03-07 10:00 Yoga", std::string(kToday), *test::testEngine());
    // Set by hand, so the case does not depend on the parser yielding an empty layer.
    body.events[0].layer = "";
    store->transaction([&] { syncExtractedEvents(*store, note, now(), {}, body); });
    EXPECT_EQ(only().sourceRef, "Gym");
    EXPECT_EQ(only().startAt, "2025-03-07T10:00:00");
}

TEST_F(NoteEventExtractionTest, RemovingTheLineOnlyDetachesTheTask) {
    sync("- 2025-03-07 Dentist");
    TaskRecord task = only();
    sync("no events");
    EXPECT_TRUE(linkedTaskIds(note).empty());
    EXPECT_EQ(store->task(task.id, kWorkspace), task);
}

TEST_F(NoteEventExtractionTest, AnUnchangedBodyWritesNothing) {
    const std::string body = "- 2025-03-07 10:00 Review #work ⏰ 5\n- 2025-03-08 Rest";
    sync(body);
    mark();
    // SQLite's total_changes() counts each row written on the connection, so it also catches an
    // update that stores the same values and leaves no outbox row.
    std::int64_t changes = count("select total_changes();");
    sync(body);
    EXPECT_TRUE(outboxSinceMark().empty());
    EXPECT_EQ(count("select total_changes();"), changes);
}

}  // namespace
