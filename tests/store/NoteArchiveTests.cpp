/*
 * Checks that archiving a note soft-deletes it together with the tasks tied to it, and that
 * restoring brings back the note alone. The fixture creates one note whose checkbox line becomes a
 * task, and tests tie further tasks to it with raw rows. The gateway then does the archive or
 * restore, and the outcome is read from the records, the audit table and the outbox. Both
 * operations take the revision the caller last saw, so that number has to be carried from one call
 * to the next.
 */
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/WriteGateway.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "support/NoteFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvelane;

namespace {

// The note is created before extractedId is read from it, so the two members must keep this order.
// Both are set up anew for every test.
class NoteArchiveTest : public test::NoteStoreTest {
protected:
    NoteRecord note = gateway.createNote("Note", "- [ ] Extracted", kWorkspace, true, true);
    std::string extractedId = extracted(note).front().task.id;

    // Writes the row directly, so it has no audit or outbox entries of its own. It starts at
    // revision 3, which makes a single archive show as 4. The id is returned so that the call can
    // be nested inside link().
    std::string insertTask(const std::string& id, const std::string& source = "local",
                           const std::optional<std::string>& deletedAt = std::nullopt) {
        db.run("insert into tasks(id,workspace_id,title,status,source,source_ref,created_at,updated_at,deleted_at,"
               "revision) values(?,?,?,'open',?,'',?,?,?,3);",
               {id, kWorkspace, id, source, "2025-01-01T00:00:00Z", "2025-01-01T00:00:00Z", deletedAt});
        return id;
    }
    // The link's id is made of both ends and the relation, so one pair can be linked by several
    // relations without a clash.
    void link(const std::string& fromType, const std::string& fromId, const std::string& toType,
              const std::string& toId, const std::string& relation, bool deleted = false) {
        db.run("insert into links(id,workspace_id,from_type,from_id,to_type,to_id,relation_type,created_at,deleted_at) "
               "values(?,?,?,?,?,?,?,?,?);",
               {"lnk_" + fromId + toId + relation, kWorkspace, fromType, fromId, toType, toId, relation,
                "2025-01-01T00:00:00Z", deleted ? SQLiteValue("2025-02-01T00:00:00Z") : SQLiteValue()});
    }
    // Moves the clock first so that the archive time is distinct and predictable. It passes the
    // revision from the fixture's copy, which fits only while no gateway write has touched the
    // note; raw SQL updates of its source do not change the revision.
    NoteRecord archive() {
        clock->set("2025-03-05T07:00:00Z");
        return gateway.archiveNote(note.id, kWorkspace, note.revision);
    }
    std::optional<std::string> taskDeletedAt(const std::string& id) { return store->task(id, kWorkspace).deletedAt; }
    // Compares the whole error, payload included, so the right kind of error with a different id
    // or message still fails.
    void expectStoreError(const std::function<void()>& body, const SQLiteTaskStoreError& expected) {
        try {
            body();
            ADD_FAILURE() << "expected " << expected.describe();
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, expected) << error.describe();
        }
    }
};

TEST_F(NoteArchiveTest, ArchivingSoftDeletesTheNoteAndItsTasksAtOneTime) {
    NoteRecord archived = archive();
    EXPECT_EQ(archived.deletedAt, "2025-03-05T07:00:00Z");
    EXPECT_EQ(archived.updatedAt, archived.deletedAt);
    EXPECT_EQ(archived.revision, note.revision + 1);
    // The last argument lets the lookup find an archived note; the other tests pass false to see
    // live ones only.
    EXPECT_EQ(store->note(note.id, kWorkspace, true), archived);

    TaskRecord task = store->task(extractedId, kWorkspace);
    EXPECT_EQ(task.deletedAt, archived.deletedAt);
    EXPECT_EQ(task.updatedAt, archived.deletedAt);
    // Archiving sets the deletion time and leaves the status alone, and no history event is
    // recorded for it.
    EXPECT_EQ(task.status, TaskStatus::open);
    // The outbox records the archive as a plain "update", while the audit table below names it
    // "archive".
    EXPECT_EQ(texts("select operation from sync_outbox where entity_id=? order by rowid;", {extractedId}),
              (std::vector<std::string>{"create", "update"}));
    EXPECT_EQ(texts("select operation from write_audit where entity_id=? order by rowid;", {extractedId}),
              (std::vector<std::string>{"create", "archive"}));
    EXPECT_EQ(texts("select operation from write_audit where entity_id=? order by rowid;", {note.id}),
              (std::vector<std::string>{"create", "archive"}));
    EXPECT_EQ(texts("select operation from sync_outbox where entity_id=? order by rowid;", {note.id}),
              (std::vector<std::string>{"create", "update"}));
    EXPECT_EQ(rows("task_history_events"), 0);
}

TEST_F(NoteArchiveTest, OnlyTheCascadeRelationsTieATaskToTheNote) {
    // Of the links below, "related-to", "context-note" and "note-extracted-task" tie a task to the
    // note, in the directions used here. "related" does not, and neither does a soft-deleted link.
    link("note", note.id, "task", insertTask("tsk_related_to"), "related-to");
    link("task", insertTask("tsk_context"), "note", note.id, "context-note");
    link("task", insertTask("tsk_related"), "note", note.id, "related");
    link("note", note.id, "task", insertTask("tsk_deleted_link"), "related-to", true);
    // The relation would qualify, but a task from this source is left alone, unlike the "obsidian"
    // one on the next line.
    link("note", note.id, "task", insertTask("tsk_reminder", "apple-reminders"), "related-to");
    link("note", note.id, "task", insertTask("tsk_obsidian", "obsidian"), "note-extracted-task");
    link("note", note.id, "task", insertTask("tsk_archived", "local", "2025-02-02T00:00:00Z"), "related-to");
    // The extracted task's own link soft-deleted: its item row still ties it.
    db.run("update links set deleted_at='2025-02-01T00:00:00Z' where to_id=?;", {extractedId});

    archive();
    for (const auto* id : {"tsk_related_to", "tsk_context", "tsk_obsidian"}) {
        EXPECT_EQ(taskDeletedAt(id), "2025-03-05T07:00:00Z") << id;
        EXPECT_EQ(store->task(id, kWorkspace).revision, 4) << id;
    }
    EXPECT_EQ(taskDeletedAt(extractedId), "2025-03-05T07:00:00Z");
    for (const auto* id : {"tsk_related", "tsk_deleted_link", "tsk_reminder"}) EXPECT_FALSE(taskDeletedAt(id)) << id;
    // A task archived earlier keeps its own date and revision and gets no audit row, so the
    // cascade does not write it again.
    EXPECT_EQ(taskDeletedAt("tsk_archived"), "2025-02-02T00:00:00Z");
    EXPECT_EQ(store->task("tsk_archived", kWorkspace).revision, 3);
    EXPECT_EQ(count("select count(*) from write_audit where entity_id='tsk_archived';"), 0);
}

TEST_F(NoteArchiveTest, ATaskTiedSeveralWaysIsArchivedOnce) {
    // The extracted task is already tied by its item row and its own link; this adds a third tie.
    // Without removing duplicates, it would be written more than once.
    link("task", extractedId, "note", note.id, "context-note");
    archive();
    EXPECT_EQ(count("select count(*) from sync_outbox where entity_id=? and operation='update';", {extractedId}), 1);
    EXPECT_EQ(count("select count(*) from write_audit where entity_id=? and operation='archive';", {extractedId}), 1);
}

TEST_F(NoteArchiveTest, AnItemWhoseTaskIsGoneIsSkipped) {
    // Enforcement is lifted only to insert an item pointing at a task that does not exist, and is
    // back on before the archive runs.
    db.execute("pragma foreign_keys = off;");
    db.run("insert into note_task_items(id,workspace_id,note_id,task_id,position,title,created_at,updated_at) "
           "values('nti_ghost',?,?,'tsk_ghost',5,'Ghost','x','x');",
           {kWorkspace, note.id});
    db.execute("pragma foreign_keys = on;");
    NoteRecord archived = archive();
    EXPECT_TRUE(archived.deletedAt);
    EXPECT_EQ(taskDeletedAt(extractedId), archived.deletedAt);
}

TEST_F(NoteArchiveTest, AFailingTaskWriteRollsTheWholeArchiveBack) {
    // Fires only for updates that set deleted_at on a task, so creating the note is unaffected and
    // the failure comes in the middle of the archive. The text given to raise() becomes the error
    // message.
    db.execute("create trigger refuse_archive before update of deleted_at on tasks "
               "begin select raise(abort, 'refused'); end;");
    expectStoreError([&] { archive(); }, SQLiteTaskStoreError::sqlite("refused"));
    // The note is still live as well, so its own change and the task writes share one transaction.
    EXPECT_FALSE(store->note(note.id, kWorkspace, false).deletedAt);
    EXPECT_FALSE(taskDeletedAt(extractedId));
    EXPECT_EQ(count("select count(*) from write_audit where operation='archive';"), 0);
}

TEST_F(NoteArchiveTest, ATaskThatCannotBeReadFailsTheArchiveInsteadOfBeingSkipped) {
    link("note", note.id, "task", insertTask("tsk_broken"), "related-to");
    // A status text the store cannot parse. The error has to stop the archive, or the note would
    // go while a task tied to it stayed behind unnoticed.
    db.run("update tasks set status='someday' where id='tsk_broken';");
    expectStoreError([&] { archive(); }, SQLiteTaskStoreError::sqlite("Unknown task status."));
    EXPECT_FALSE(store->note(note.id, kWorkspace, false).deletedAt);
    EXPECT_FALSE(taskDeletedAt(extractedId));
}

TEST_F(NoteArchiveTest, ChecksRefuseInTheirOrderAndWriteNothing) {
    // Taken over both tables, so a refused call that left a row in either one would change the sum
    // checked below.
    const std::int64_t before = rows("write_audit") + rows("sync_outbox");
    expectStoreError([&] { gateway.archiveNote(note.id, kWorkspace, note.revision + 1); },
                     SQLiteTaskStoreError::noteRevisionConflict(note.id));
    EXPECT_FALSE(taskDeletedAt(extractedId));
    // The missing note is reported although the revision given could not match anything either.
    expectStoreError([&] { gateway.restoreNote("nte_missing", kWorkspace, 0); },
                     SQLiteTaskStoreError::noteNotFound("nte_missing"));
    db.run("update notes set source='ics' where id=?;", {note.id});
    // The revision is wrong too, yet the source error is reported, so the source is checked before
    // the revision.
    expectStoreError([&] { gateway.archiveNote(note.id, kWorkspace, note.revision + 7); },
                     SQLiteTaskStoreError::readOnlySource());
    expectStoreError([&] { gateway.restoreNote(note.id, kWorkspace, note.revision); },
                     SQLiteTaskStoreError::readOnlySource());
    EXPECT_EQ(rows("write_audit") + rows("sync_outbox"), before);

    db.run("update notes set source='obsidian' where id=?;", {note.id});
    NoteRecord archived = archive();
    EXPECT_TRUE(archived.deletedAt);
    // The revision is current, but archiving looks for a live note, so a second archive finds
    // none.
    expectStoreError([&] { gateway.archiveNote(note.id, kWorkspace, archived.revision); },
                     SQLiteTaskStoreError::noteNotFound(note.id));
}

TEST_F(NoteArchiveTest, RestoringBringsBackTheNoteAndLeavesItsTasksArchived) {
    NoteRecord archived = archive();
    clock->set("2025-03-06T07:00:00Z");
    // Needs the revision returned by the archive, since archiving raised it by one.
    NoteRecord restored = gateway.restoreNote(note.id, kWorkspace, archived.revision);
    EXPECT_FALSE(restored.deletedAt);
    EXPECT_EQ(restored.revision, archived.revision + 1);
    EXPECT_EQ(store->note(note.id, kWorkspace, false), restored);
    // The tasks keep the archive's date; a caller who wants them back has to restore them
    // separately.
    EXPECT_EQ(taskDeletedAt(extractedId), archived.deletedAt);
    EXPECT_EQ(texts("select operation from write_audit where entity_id=? order by rowid;", {note.id}).back(), "restore");
    EXPECT_EQ(texts("select operation from sync_outbox where entity_id=? order by rowid;", {note.id}).back(), "update");
}

TEST_F(NoteArchiveTest, RestoringALiveNoteStillWritesIt) {
    // The note was never archived, yet the restore raises its revision and adds an audit row, so a
    // caller must use the returned revision afterwards.
    NoteRecord restored = gateway.restoreNote(note.id, kWorkspace, note.revision);
    EXPECT_EQ(restored.revision, note.revision + 1);
    EXPECT_FALSE(restored.deletedAt);
    EXPECT_EQ(count("select count(*) from write_audit where entity_id=? and operation='restore';", {note.id}), 1);
}

}  // namespace
