/*
 * Checks how saving a note body turns its checklist lines into stored tasks. Each test passes one
 * body after another through the fixture's sync, which parses the text and applies the result in a
 * transaction, then reads back tasks, item rows, links, tags and the change logs. Lines are paired
 * with the tasks of earlier saves by title, so the order of the saves within a test is what
 * decides between reuse, creation and detachment. Tests move the clock between saves to tell fresh
 * timestamps from old ones.
 */
#include "core/services/NoteTaskExtraction.h"
#include "core/services/NoteBodyParsing.h"

#include "core/store/SQLiteTaskStoreError.h"
#include "support/NoteFixture.h"

#include <gtest/gtest.h>

using namespace corvelane;
using corvelane::test::RowChange;

namespace {

class NoteTaskExtractionTest : public test::NoteStoreTest {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with its own empty note.
    // Later saves within that test all act on this one note.
    NoteRecord note = insertNote("");

    // Parsing happens before the transaction opens. The parser's date is the fixed kToday, while
    // the timestamps written come from now(), so moving the clock does not change how a line's
    // dates are read.
    void sync(const std::string& body) {
        note.bodyMarkdown = body;
        const EngineNoteBody parsed = parseNoteBody(note.bodyMarkdown, std::string(kToday), *test::testEngine());
        store->transaction([&] { syncExtractedTasks(*store, note, now(), parsed); });
    }
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (const auto& record : extracted(note)) out.push_back(record.task.title);
        return out;
    }
    // Returns the first match, so with duplicate titles it yields only the earliest line's task.
    // ADD_FAILURE does not stop the test: on no match the caller goes on with a default record.
    TaskRecord extractedTitled(const std::string& title) {
        for (const auto& record : extracted(note)) {
            if (record.task.title == title) return record.task;
        }
        ADD_FAILURE() << "no extracted task " << title;
        return {};
    }
};

// Covers a first save with nothing to pair, where each checklist line creates its own task. The
// heading and the plain text create none, and the CRLF breaks do not leak into titles.
TEST_F(NoteTaskExtractionTest, NewLinesBecomeLocalTasksWithItemLinkTagsAndRecords) {
    mark();
    sync("# 计划\r\n- [ ] 买菜 #家务 ⏳ 2025-03-05\r\n  - [x] Milk 🥛\r\nplain text");

    auto records = extracted(note);
    ASSERT_EQ(records.size(), 2u);
    const TaskRecord& parent = records[0].task;
    const TaskRecord& child = records[1].task;
    EXPECT_EQ(records[0].position, 0);
    EXPECT_EQ(records[1].position, 1);

    EXPECT_EQ(parent.title, "买菜");
    EXPECT_EQ(parent.status, TaskStatus::open);
    EXPECT_EQ(parent.source, "local");
    EXPECT_EQ(parent.sourceRef, "Corvelane Note");
    EXPECT_EQ(parent.scheduledAt, "2025-03-05");
    EXPECT_FALSE(parent.completedAt);
    EXPECT_FALSE(parent.parentId);
    EXPECT_EQ(parent.externalId, parent.id);
    EXPECT_EQ(parent.revision, 0);
    EXPECT_EQ(tagsOf("task", parent.id), std::vector<std::string>{"家务"});

    EXPECT_EQ(child.title, "Milk 🥛");
    EXPECT_EQ(child.status, TaskStatus::completed);
    // A line that is already ticked when first seen takes the time of the save as its completion
    // time.
    EXPECT_EQ(child.completedAt, now());
    EXPECT_EQ(child.parentId, parent.id);
    EXPECT_FALSE(child.scheduledAt);

    EXPECT_EQ(linkedTaskIds(note), (std::vector<std::string>{parent.id, child.id}));
    EXPECT_EQ(texts("select title from note_task_items order by position;"),
              (std::vector<std::string>{"买菜", "Milk 🥛"}));

    // Per task: the task, its tag and attachment for the first, then its link.
    std::vector<std::string> kinds;
    for (const auto& [type, id, operation] : outboxSinceMark()) kinds.push_back(type + ":" + operation);
    EXPECT_EQ(kinds, (std::vector<std::string>{"task:create", "tag:create", "entity_tag:create", "link:create",
                                               "task:create", "link:create"}));
    // The audit log must hold the same types, ids and operations in the same order as the outbox.
    EXPECT_EQ(auditSinceMark(), outboxSinceMark());
    EXPECT_EQ(rows("task_history_events"), 0) << "derived tasks write no history";
}

// The second save has three A lines for two known A tasks. They are handed out in order: the A
// lines at positions 1 and 2 take the old tasks, and the one at position 3 finds none left and
// becomes new.
TEST_F(NoteTaskExtractionTest, LinesPairWithTasksOfTheSameTitleInPositionOrder) {
    sync("- [ ] A\n- [ ] A");
    auto before = extracted(note);
    sync("- [ ] B\n- [ ] A\n- [ ] A\n- [ ] A");
    auto after = extracted(note);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[1].task.id, before[0].task.id);
    EXPECT_EQ(after[2].task.id, before[1].task.id);
    EXPECT_NE(after[3].task.id, before[0].task.id);
    EXPECT_NE(after[3].task.id, before[1].task.id);
    EXPECT_EQ(titles(), (std::vector<std::string>{"B", "A", "A", "A"}));
}

// Title is the pairing key, so edited text in a note is not treated as a rename. The old task is
// cut loose from the note rather than deleted, and it keeps its tag.
TEST_F(NoteTaskExtractionTest, ARenamedLineMakesANewTaskAndDetachesTheOldOneWithoutTouchingIt) {
    sync("- [ ] Old #t");
    TaskRecord old = extractedTitled("Old");
    // Moving the clock makes the link's deletion time recognisable: the check below for deleted_at
    // equal to now() could otherwise not tell it from the first save.
    clock->set("2025-03-04T09:00:00Z");
    mark();
    sync("- [ ] New");

    EXPECT_EQ(titles(), std::vector<std::string>{"New"});
    EXPECT_EQ(store->task(old.id, kWorkspace), old) << "the old task keeps existing, unchanged";
    EXPECT_EQ(tagsOf("task", old.id), std::vector<std::string>{"t"});
    // The two records of the tie end differently: the item row is removed outright, while the link
    // stays as a row marked deleted.
    EXPECT_EQ(count("select count(*) from note_task_items where task_id=?;", {old.id}), 0);
    EXPECT_EQ(count("select count(*) from links where to_id=? and deleted_at=?;", {old.id, now()}), 1);
    std::vector<std::string> kinds;
    for (const auto& [type, id, operation] : outboxSinceMark()) kinds.push_back(type + ":" + operation);
    EXPECT_EQ(kinds, (std::vector<std::string>{"task:create", "link:create", "link:delete"}));
}

TEST_F(NoteTaskExtractionTest, MovingAndResavingLinesOnlyRewritesItemRows) {
    sync("- [ ] One\n- [ ] Two\n- [ ] Three");
    // An event task's item in the same note is not this derivation's.
    db.run("insert into tasks(id,workspace_id,title,status,source,source_ref,created_at,updated_at) "
           "values('tsk_event',?,'Event','open','md-calendar','','x','x');",
           {kWorkspace});
    db.run("insert into note_task_items(id,workspace_id,note_id,task_id,position,title,created_at,updated_at) "
           "values('nti_event',?,?,'tsk_event',9,'Event','x','x');",
           {kWorkspace, note.id});
    // First the lines move, then the same body is saved again.
    for (const char* time : {"2025-03-04T09:00:00Z", "2025-03-04T09:00:01Z"}) {
        // A new time on each pass shows which rows the save rewrote. Three item rows carry it,
        // even on the second pass where nothing moved, while no task does and nothing reaches the
        // outbox or audit log.
        clock->set(time);
        mark();
        sync("- [ ] Two\n- [ ] One\n- [ ] Three");
        EXPECT_TRUE(outboxSinceMark().empty());
        EXPECT_TRUE(auditSinceMark().empty());
        EXPECT_EQ(texts("select title from note_task_items where task_id!='tsk_event' order by position;"),
                  (std::vector<std::string>{"Two", "One", "Three"}));
        EXPECT_EQ(count("select count(*) from note_task_items where updated_at=?;", {now()}), 3);
        EXPECT_EQ(count("select count(*) from tasks where updated_at=?;", {now()}), 0);
        // Joins the stamp and the position into one value: "x9" means that both the placeholder
        // time x and position 9 survived.
        EXPECT_EQ(texts("select updated_at || position from note_task_items where id='nti_event';"),
                  std::vector<std::string>{"x9"});
    }
}

// The completion time is set on ticking only if the task has none, and unticking clears it.
TEST_F(NoteTaskExtractionTest, TickingFollowsTheLineAndKeepsAnEarlierCompletionTime) {
    sync("- [ ] Task");
    std::string id = extractedTitled("Task").id;

    clock->set("2025-03-04T09:00:00Z");
    sync("- [x] Task");
    TaskRecord done = store->task(id, kWorkspace);
    EXPECT_EQ(done.status, TaskStatus::completed);
    EXPECT_EQ(done.completedAt, "2025-03-04T09:00:00Z");
    EXPECT_EQ(done.revision, 1);

    clock->set("2025-03-04T10:00:00Z");
    sync("- [ ] Task");
    EXPECT_FALSE(store->task(id, kWorkspace).completedAt);

    // A task that kept a completion time (written elsewhere) keeps it when re-ticked.
    TaskRecord kept = store->task(id, kWorkspace);
    kept.completedAt = "2025-01-01T00:00:00Z";
    // This direct store write keeps the revision it is given. Tick and untick have brought it to
    // 2, so the re-tick ends at 3 and not 4.
    store->updateTask(kept);
    clock->set("2025-03-04T11:00:00Z");
    sync("- [x] Task");
    EXPECT_EQ(store->task(id, kWorkspace).completedAt, "2025-01-01T00:00:00Z");
    EXPECT_EQ(store->task(id, kWorkspace).revision, 3);
}

TEST_F(NoteTaskExtractionTest, AScheduledDateReplacesTheDueDateAndNoDateLeavesBothAlone) {
    sync("- [ ] Pay");
    TaskRecord task = extractedTitled("Pay");
    task.dueAt = "2025-04-01";
    task.scheduledAt = "2025-03-10";
    store->updateTask(task);

    // A due date on the line does not reach a task that is already paired: 2025-04-01 stays, not
    // 2025-05-05. Only a scheduled date is carried over, and it clears the due date.
    sync("- [ ] Pay 📅 2025-05-05");
    EXPECT_EQ(store->task(task.id, kWorkspace).dueAt, "2025-04-01");
    EXPECT_EQ(store->task(task.id, kWorkspace).scheduledAt, "2025-03-10");

    sync("- [ ] Pay ⏳ 2025-03-20");
    TaskRecord moved = store->task(task.id, kWorkspace);
    EXPECT_EQ(moved.scheduledAt, "2025-03-20");
    EXPECT_FALSE(moved.dueAt);
    // Two saves but one more revision: the due-date save wrote nothing, and the new schedule and
    // the cleared due date went in as a single write.
    EXPECT_EQ(moved.revision, task.revision + 1);
}

TEST_F(NoteTaskExtractionTest, WritesOfOneSaveBuildOnEachOtherAndMatchingTasksAreNotWritten) {
    sync("- [ ] P\n- [ ] C\n- [ ] Still");
    const TaskRecord parent = extractedTitled("P");
    const TaskRecord still = extractedTitled("Still");
    const std::string child = extractedTitled("C").id;

    // Ticked, scheduled and nested in one save: three writes of one task,
    // each on top of the one before.
    clock->set("2025-03-04T09:00:00Z");
    sync("- [ ] P\n  - [x] C ⏳ 2025-03-20\n- [ ] Still");
    const TaskRecord changed = store->task(child, kWorkspace);
    EXPECT_EQ(changed.status, TaskStatus::completed);
    EXPECT_EQ(changed.completedAt, "2025-03-04T09:00:00Z");
    EXPECT_EQ(changed.scheduledAt, "2025-03-20");
    EXPECT_EQ(changed.parentId, parent.id);
    EXPECT_EQ(changed.updatedAt, "2025-03-04T09:00:00Z");
    // The task started at revision 0, and ticking, scheduling and nesting add one each. Had a
    // later write started from the record as first read, it would have undone the earlier ones.
    EXPECT_EQ(changed.revision, 3);
    EXPECT_EQ(store->task(parent.id, kWorkspace), parent);
    EXPECT_EQ(store->task(still.id, kWorkspace), still);

    // Only the parent changes: one write, the rest of the record kept.
    clock->set("2025-03-04T10:00:00Z");
    sync("- [ ] P\n- [ ] Still\n  - [x] C ⏳ 2025-03-20");
    // Starting from a copy and changing three fields makes the comparison cover the whole record,
    // so an unintended change to the status or the schedule would fail here.
    TaskRecord expected = changed;
    expected.parentId = still.id;
    expected.updatedAt = "2025-03-04T10:00:00Z";
    expected.revision = 4;
    EXPECT_EQ(store->task(child, kWorkspace), expected);
    EXPECT_EQ(store->task(parent.id, kWorkspace), parent);
    EXPECT_EQ(store->task(still.id, kWorkspace), still);
}

// A task extracted on another device arrives with its link but without the
// local item row; a detached line leaves a deleted link and no item row.
// Only a live link makes the line pair with the task instead of a new one.
TEST_F(NoteTaskExtractionTest, OnlyALiveLinkWithoutItemRowPairsItsTask) {
    struct Case {
        const char* name;
        const char* detachedFirst;  // a body saved before, detaching C; "" for none
        bool dropItemOfB;
        bool deleteLinkOfB;
        std::vector<bool> keptIds;  // A, B, C: the same task as before the resave
    };
    const std::vector<Case> cases = {
        {"B's item row gone, its link live", "", true, false, {true, true, true}},
        {"B's item row gone and its link deleted", "", true, true, {true, false, true}},
        {"C detached, B's item row gone", "- [ ] A\n- [ ] B\n", true, false, {true, true, false}},
        {"C detached, every other row in place", "- [ ] A\n- [ ] B\n", false, false, {true, true, false}},
    };
    const std::string body = "- [ ] A\n- [ ] B\n- [ ] C\n";
    for (const auto& c : cases) {
        // All cases share one database, so each starts by clearing it. Rows that refer to tasks go
        // before the tasks themselves.
        db.execute("delete from note_task_items; delete from links; delete from entity_tags; delete from tasks;");
        sync(body);
        const std::vector<std::string> before = {extractedTitled("A").id, extractedTitled("B").id,
                                                 extractedTitled("C").id};
        // Tests the first character, so an empty string skips the extra save. Saving the body
        // without C leaves C with a deleted link and no item row.
        if (*c.detachedFirst) sync(c.detachedFirst);
        if (c.dropItemOfB) db.run("delete from note_task_items where task_id=?;", {before[1]});
        if (c.deleteLinkOfB) db.run("update links set deleted_at='2025-01-02T00:00:00Z' where to_id=?;", {before[1]});
        sync(body);

        EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B", "C"})) << c.name;
        const std::vector<std::string> after = {extractedTitled("A").id, extractedTitled("B").id,
                                                extractedTitled("C").id};
        // Counts the lines that had to get a new task. Old tasks are never removed, so with B's
        // link deleted there are 3 + 1 = 4 tasks, yet still three live links, one per line.
        std::size_t made = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(after[i] == before[i], c.keptIds[i]) << c.name << ", line " << i;
            if (!c.keptIds[i]) ++made;
        }
        EXPECT_EQ(count("select count(*) from tasks;"), static_cast<std::int64_t>(3 + made)) << c.name;
        EXPECT_EQ(count("select count(*) from links where deleted_at is null;"), 3) << c.name;
    }
}

TEST_F(NoteTaskExtractionTest, ABodyWithoutChecklistLinesDetachesEveryTaskAndTouchesNone) {
    sync("- [ ] A\n- [x] B");
    auto before = extracted(note);
    sync("just text now");
    EXPECT_EQ(rows("note_task_items"), 0);
    EXPECT_TRUE(linkedTaskIds(note).empty());
    for (const auto& record : before) EXPECT_EQ(store->task(record.task.id, kWorkspace), record.task);
}

// A deleted task still holds its title for pairing. The line updates its status without reviving
// it, and no second task is created.
TEST_F(NoteTaskExtractionTest, ASoftDeletedTaskWithItsItemIsMatchedAndStaysDeleted) {
    sync("- [ ] Gone");
    TaskRecord task = extractedTitled("Gone");
    task.deletedAt = "2025-03-01T00:00:00Z";
    store->updateTask(task);
    sync("- [x] Gone");
    TaskRecord after = store->task(task.id, kWorkspace);
    EXPECT_EQ(after.status, TaskStatus::completed);
    EXPECT_EQ(after.deletedAt, "2025-03-01T00:00:00Z");
    EXPECT_EQ(rows("tasks"), 1);
}

TEST_F(NoteTaskExtractionTest, PairedLinesTakeTheirParentFromAnyLineOfTheNote) {
    sync("- [ ] Child");
    std::string child = extractedTitled("Child").id;
    // The parent is created in the same save that nests the existing child under it, so the
    // child's parent must be resolved against new tasks as well as paired ones.
    sync("- [ ] Parent\n  - [ ] Child");
    EXPECT_EQ(store->task(child, kWorkspace).parentId, extractedTitled("Parent").id);
}

TEST_F(NoteTaskExtractionTest, AParentTitleThatNamesNoLineClearsTheParent) {
    sync("- [ ] P\n  - [ ] C");
    std::string child = extractedTitled("C").id;
    ASSERT_TRUE(store->task(child, kWorkspace).parentId);

    // The line says it is nested under a line that the body does not hold.
    EngineNoteBody body = parseNoteBody("- [ ] C", std::string(kToday), *test::testEngine());
    // The parent title is set by hand on the parsed result, since a body with only the C line
    // gives no such parent. An unresolved title must clear the stored parent, not leave P in
    // place.
    body.taskLines[0].parentTitle = "Nowhere";
    store->transaction([&] { syncExtractedTasks(*store, note, now(), body); });
    EXPECT_FALSE(store->task(child, kWorkspace).parentId);
}

// The nested line's parent title equals its own, so a lookup by title could return the line
// itself. The first save goes through creation and the second through pairing. No parent at all
// would also pass.
TEST_F(NoteTaskExtractionTest, ALineNestedUnderItsOwnTitleNeverBecomesItsOwnParent) {
    sync("- [ ] Same\n  - [ ] Same");
    sync("- [ ] Same\n  - [ ] Same");
    for (const auto& record : extracted(note)) EXPECT_NE(record.task.parentId, record.task.id);
}

// Dropping #home from the line does not detach it, so after the second save the task has both
// tags.
TEST_F(NoteTaskExtractionTest, ATagWrittenTwiceIsAttachedOnceAndTagsAreOnlyAdded) {
    sync("- [ ] Wash #home #home");
    std::string id = extractedTitled("Wash").id;
    EXPECT_EQ(rows("entity_tags"), 1);
    sync("- [ ] Wash #car");
    EXPECT_EQ(tagsOf("task", id), (std::vector<std::string>{"car", "home"}));
}

TEST_F(NoteTaskExtractionTest, AFailingWriteStopsTheSyncAndRollsItBack) {
    // The trigger makes every task insert fail with this message, which must reach the caller
    // unchanged in the error.
    db.execute("create trigger refuse_tasks before insert on tasks begin select raise(abort, 'refused'); end;");
    try {
        sync("- [ ] Never");
        ADD_FAILURE() << "expected the insert to fail";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::sqlite("refused"));
    }
    // Row counts cannot be negative, so a sum of zero proves that all four tables are empty after
    // the rollback.
    EXPECT_EQ(rows("note_task_items") + rows("links") + rows("sync_outbox") + rows("write_audit"), 0);
}

}  // namespace
