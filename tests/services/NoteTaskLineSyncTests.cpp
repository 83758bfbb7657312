/*
 * Checks the opposite direction from extraction: a changed task rewrites its checklist line in the
 * notes that hold it. The fixture first leaves a note as a save would, then writes the task and
 * syncs its lines in one transaction, and the tests compare the note's text, revision and outbox
 * rows. Notes whose line already reads right, or has no match, must stay unwritten. The last two
 * tests call NoteLineWriter directly with the real engine and no store.
 */
#include "core/services/NoteTaskLineSync.h"

#include "core/services/NoteBodyParsing.h"
#include "core/services/NoteInlineTags.h"
#include "core/services/NoteLineWriter.h"
#include "core/services/NoteTaskExtraction.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/NoteFixture.h"

#include <gtest/gtest.h>

using namespace corvelane;

namespace {

class NoteTaskLineSyncTest : public test::NoteStoreTest {
protected:
    // A note as a note write leaves it: the row, its extracted tasks and tags.
    NoteRecord writtenNote(const std::string& body) {
        NoteRecord note = insertNote(body);
        const EngineNoteBody tasksRead = parseNoteBody(note.bodyMarkdown, std::string(kToday), *test::testEngine());
        // The body is parsed a second time because tags are read against the local date of the
        // current time, while tasks use the fixed kToday.
        const EngineNoteBody tagsRead = parseNoteBody(note.bodyMarkdown, localDateKeyOf(now()), *test::testEngine());
        store->transaction([&] {
            syncExtractedTasks(*store, note, now(), tasksRead);
            syncNoteInlineTags(*store, note, now(), tagsRead);
        });
        return note;
    }
    TaskRecord taskTitled(const NoteRecord& note, const std::string& title) {
        for (const auto& record : extractedTasks(*store, note.id, note.workspaceId)) {
            if (record.task.title == title) return record.task;
        }
        ADD_FAILURE() << "no task " << title;
        return {};
    }
    // The task written as a task write would, then its lines synced.
    void change(TaskRecord task, const std::optional<std::string>& title, std::optional<bool> completed) {
        clock->set("2025-03-04T09:00:00Z");
        if (title) task.title = *title;
        if (completed) {
            task.status = *completed ? TaskStatus::completed : TaskStatus::open;
            task.completedAt = *completed ? std::optional<std::string>(now()) : std::nullopt;
        }
        // Revision and update time are set here by hand, because the store writes the record as it
        // is given.
        task.revision += 1;
        task.updatedAt = now();
        // By the time the notes are synced, the task already has its new title, while its item row
        // still holds the old one. Sharing one transaction means that a failed note write also
        // undoes the task write.
        store->transaction([&] {
            store->updateTask(task);
            syncTaskToNotes(*store, task, now(), *test::testEngine());
        });
    }
    NoteRecord reread(const NoteRecord& note) { return store->note(note.id, note.workspaceId, true); }
};

TEST_F(NoteTaskLineSyncTest, TickingATaskTicksOnlyItsCheckbox) {
    const std::string body = "# 周计划 🗓\r\n- [ ] 买菜 #家务 ⏳ 2025-03-05\r\n  - [ ] Milk 🥛 📅 2025-03-06\r\nend";
    NoteRecord note = writtenNote(body);
    mark();
    change(taskTitled(note, "Milk 🥛"), std::nullopt, true);

    NoteRecord after = reread(note);
    // Only the Milk line changed in content, but rewriting it turned the CRLF breaks of the whole
    // note into line feeds.
    EXPECT_EQ(after.bodyMarkdown, "# 周计划 🗓\n- [ ] 买菜 #家务 ⏳ 2025-03-05\n  - [x] Milk 🥛 📅 2025-03-06\nend");
    EXPECT_EQ(after.revision, note.revision + 1);
    EXPECT_EQ(after.updatedAt, now());
    // Just the note's update is logged: the fixture writes the task straight through the store,
    // which adds no outbox row.
    EXPECT_EQ(outboxSinceMark(), (std::vector<test::RowChange>{{"note", note.id, "update"}}));
    EXPECT_EQ(auditSinceMark(), outboxSinceMark());
    EXPECT_EQ(tagsOf("note", note.id), std::vector<std::string>{"家务"}) << "the note keeps its tags";

    // The rewritten line still reads as the task.
    auto lines = parseNoteBody(after.bodyMarkdown, std::string(kToday), *test::testEngine()).taskLines;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].title, "Milk 🥛");
    EXPECT_TRUE(lines[1].done);
    EXPECT_EQ(lines[1].parentTitle, "买菜");
}

TEST_F(NoteTaskLineSyncTest, RenamingATaskRewritesItsTitleAndKeepsTheLinesFields) {
    NoteRecord note = writtenNote("- [x] Call Bob #work 📅 2025-03-07 🔁 every week\n- [ ] Other");
    TaskRecord task = taskTitled(note, "Call Bob");
    change(task, "Call Bob and Ann", std::nullopt);

    NoteRecord after = reread(note);
    EXPECT_EQ(after.bodyMarkdown, "- [x] Call Bob and Ann #work 📅 2025-03-07 🔁 every week\n- [ ] Other");
    // The item row must take the new title together with the line, or the two would no longer
    // agree at the next change.
    EXPECT_EQ(texts("select title from note_task_items where task_id=?;", {task.id}),
              std::vector<std::string>{"Call Bob and Ann"});
    auto lines = parseNoteBody(after.bodyMarkdown, std::string(kToday), *test::testEngine()).taskLines;
    EXPECT_EQ(lines[0].title, "Call Bob and Ann");
    EXPECT_EQ(lines[0].tags, std::vector<std::string>{"work"});
    EXPECT_EQ(lines[0].dueAt, "2025-03-07");

    // Saving the note again pairs the line with the same task.
    after.bodyMarkdown = after.bodyMarkdown;
    const EngineNoteBody parsed = parseNoteBody(after.bodyMarkdown, std::string(kToday), *test::testEngine());
    store->transaction([&] { syncExtractedTasks(*store, after, now(), parsed); });
    EXPECT_EQ(taskTitled(after, "Call Bob and Ann").id, task.id);
}

// The task's own revision rises, but its line needs no edit. The note then keeps its CRLF and
// revision, and nothing is queued.
TEST_F(NoteTaskLineSyncTest, ALineAlreadyReadingRightLeavesTheNoteUntouched) {
    NoteRecord note = writtenNote("- [ ] Same\r\n");
    mark();
    change(taskTitled(note, "Same"), "Same", false);
    EXPECT_EQ(reread(note).bodyMarkdown, "- [ ] Same\r\n");
    EXPECT_EQ(reread(note).revision, note.revision);
    EXPECT_TRUE(outboxSinceMark().empty());
}

TEST_F(NoteTaskLineSyncTest, EveryLiveNoteHoldingTheTaskFollowsAndArchivedOnesAreSkipped) {
    NoteRecord first = writtenNote("- [ ] Shared");
    TaskRecord task = taskTitled(first, "Shared");
    NoteRecord second = insertNote("intro\n- [ ] Shared");
    NoteRecord archived = insertNote("- [ ] Shared", "Old");
    // insertNote stores only the note, so the item rows that tie these two notes to the task are
    // added by hand.
    for (const auto* note : {&second, &archived}) {
        db.run("insert into note_task_items(id,workspace_id,note_id,task_id,position,title,created_at,updated_at) "
               "values(?,?,?,?,0,'Shared',?,?);",
               {"nti_" + note->id, kWorkspace, note->id, task.id, now(), now()});
    }
    db.run("update notes set deleted_at='2025-03-01T00:00:00Z' where id=?;", {archived.id});

    change(task, std::nullopt, true);
    EXPECT_EQ(reread(first).bodyMarkdown, "- [x] Shared");
    EXPECT_EQ(reread(second).bodyMarkdown, "intro\n- [x] Shared");
    EXPECT_EQ(reread(archived).bodyMarkdown, "- [ ] Shared");
}

// The engine reads this line's title as "Plan trip", but the task is named after the full text,
// date included. The match therefore falls on the text, and the whole of it is replaced, which is
// why the date disappears.
TEST_F(NoteTaskLineSyncTest, ALineIsFoundByItsWholeTextToo) {
    NoteRecord note = insertNote("- [ ] Plan trip 📅 2025-04-01");
    db.run("insert into tasks(id,workspace_id,title,status,source,source_ref,created_at,updated_at) "
           "values('tsk_1',?,'Plan trip 📅 2025-04-01','open','local','','x','x');",
           {kWorkspace});
    db.run("insert into note_task_items(id,workspace_id,note_id,task_id,position,title,created_at,updated_at) "
           "values('nti_1',?,?,'tsk_1',0,'Plan trip 📅 2025-04-01','x','x');",
           {kWorkspace, note.id});
    change(store->task("tsk_1", kWorkspace), "Plan trip", true);
    EXPECT_EQ(reread(note).bodyMarkdown, "- [x] Plan trip");
}

TEST_F(NoteTaskLineSyncTest, WithoutAMatchingLineNothingIsWritten) {
    NoteRecord note = writtenNote("- [ ] Keep");
    TaskRecord task = taskTitled(note, "Keep");
    // Editing the body directly in the database leaves the item row at "Keep", a title that no
    // line has any more. The sync must then leave the item title alone as well as the note.
    db.run("update notes set body_markdown='- [ ] Edited elsewhere' where id=?;", {note.id});
    mark();
    change(task, "Kept", true);
    EXPECT_EQ(reread(note).bodyMarkdown, "- [ ] Edited elsewhere");
    EXPECT_EQ(texts("select title from note_task_items;"), std::vector<std::string>{"Keep"});
    EXPECT_EQ(outboxSinceMark().size(), 0u);
}

TEST_F(NoteTaskLineSyncTest, AFailureOtherThanAMissingNoteFailsTheWrite) {
    NoteRecord note = writtenNote("- [ ] Guarded");
    TaskRecord task = taskTitled(note, "Guarded");
    db.execute("create trigger refuse_notes before update on notes begin select raise(abort, 'refused'); end;");
    try {
        change(task, std::nullopt, true);
        ADD_FAILURE() << "expected the note write to fail";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::sqlite("refused"));
    }
    // The local task still holds the values from before the change, so equality shows that the
    // status, revision and update time all went back.
    EXPECT_EQ(store->task(task.id, kWorkspace), task) << "the task write rolled back";
}

TEST(NoteLineWriterEngine, UpdatingATaskLineFindsItByTitle) {
    const std::string note = "- [ ] a\n  - [ ] b #x";
    EXPECT_EQ(NoteLineWriter::updatingTaskLine(note, "b", "c", true, std::string("2025-03-04"), *test::testEngine()),
              "- [ ] a\n  - [x] c #x");
    // No match gives an empty result here, unlike the event rewrite below, which hands back the
    // note itself.
    EXPECT_EQ(NoteLineWriter::updatingTaskLine(note, "zzz", "c", true, std::string("2025-03-04"), *test::testEngine()), std::nullopt);
}

// Both events are titled Review, and only the first is replaced. The line's own two spaces win
// over the draft's two tabs, and a start and end on the same day are written as one date with the
// range 10:00-11:00.
TEST(NoteLineWriterEngine, RewritingAnEventLineReplacesTheFirstOfItsTitleAndKeepsItsIndent) {
    const std::string note = "intro\r\n  - 2025-03-07 Review\r\n- 2025-03-08 Review";
    NoteEventDraft draft;
    draft.title = "Review v2";
    draft.startAt = "2025-03-09T10:00:00";
    draft.dueAt = "2025-03-09T11:00:00";
    draft.tags = std::vector<std::string>{"work"};
    draft.indent = "\t\t";
    EXPECT_EQ(NoteLineWriter::rewriteEventLine(note, "Review", draft, std::string("2025-03-04"), *test::testEngine()),
              "intro\n  - 2025-03-09 10:00-11:00 Review v2 #work\n- 2025-03-08 Review");
    EXPECT_EQ(NoteLineWriter::rewriteEventLine(note, "Nothing", draft, std::string("2025-03-04"), *test::testEngine()), note);
}

}  // namespace
