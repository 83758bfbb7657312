/*
 * Exercises the healing that archives tasks left active behind archived notes and revives deleted
 * extraction links. Each test makes notes through the gateway, damages their rows with plain SQL,
 * removes the marker and runs the healing directly or by reopening the store. Results are read
 * from the rows themselves and from the outbox and audit entries written since the run began. One
 * time stamp ties a run together: the marker, the changed tasks and the sync rows all carry it.
 */
#include "core/store/NoteCascadeHealing.h"

#include "core/base/CanonicalJSON.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/SyncPayloads.h"
#include "core/base/TimeText.h"
#include "core/store/WriteGateway.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "support/NoteFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace corvelane;
using corvelane::test::RowChange;

namespace {

// Stores written before a note archive archived its tasks: the notes are
// archived here by hand, leaving their tasks and links as they were.
class NoteCascadeRepairTest : public test::NoteStoreTest {
protected:
    static constexpr const char* kOtherWorkspace = "ws_2";
    static constexpr const char* kEarlier = "2025-02-01T00:00:00Z";


    // The checkbox line makes the gateway extract a task, which gives the note a task, a link and
    // an item row, the three things the healing looks at.
    NoteRecord noteWithTask(const std::string& title, const std::string& line,
                            const std::string& workspaceId = kWorkspace) {
        return gateway.createNote(title, "- [ ] " + line, workspaceId, true, true);
    }
    // Still finds the task after its link was deleted or the note archived. A note without an
    // extracted task makes at(0) throw, which ends the test at once.
    std::string extractedTaskId(const NoteRecord& note) {
        return extractedTasks(*store, note.id, note.workspaceId).at(0).task.id;
    }
    void archiveByHand(const NoteRecord& note) {
        // Writing the column directly goes round the gateway, whose own archiving would take the
        // tasks along and leave nothing to heal.
        db.run("update notes set deleted_at = ? where id = ?;", {kEarlier, note.id});
    }
    // Makes a bare task with neither link nor item row. It starts at revision 3, so one healing
    // write must leave it at 4.
    std::string insertTask(const std::string& id, const std::string& source = "local",
                           const std::optional<std::string>& deletedAt = std::nullopt) {
        db.run("insert into tasks(id,workspace_id,title,status,source,source_ref,created_at,updated_at,deleted_at,"
               "revision) values(?,?,?,'open',?,'',?,?,?,3);",
               {id, kWorkspace, id, source, kEarlier, kEarlier, deletedAt});
        return id;
    }
    std::string link(const std::string& fromType, const std::string& fromId, const std::string& toType,
                     const std::string& toId, const std::string& relation, bool deleted = false) {
        // Built from both ends and the relation, so the same two rows can be tied by different
        // relations without the ids clashing.
        const std::string id = "lnk_" + fromId + "_" + toId + "_" + relation;
        db.run("insert into links(id,workspace_id,from_type,from_id,to_type,to_id,relation_type,created_at,deleted_at) "
               "values(?,?,?,?,?,?,?,?,?);",
               {id, kWorkspace, fromType, fromId, toType, toId, relation, kEarlier,
                deleted ? SQLiteValue(kEarlier) : SQLiteValue()});
        return id;
    }
    std::string extractionLinkId(const NoteRecord& note) {
        // Does not filter on deleted_at, so it finds the link whether or not it is deleted. The
        // note must have an extraction link, as at(0) throws otherwise.
        return texts("select id from links where from_id = ? and relation_type = 'note-extracted-task';", {note.id})
            .at(0);
    }
    void deleteLink(const std::string& id) { db.run("update links set deleted_at = ? where id = ?;", {kEarlier, id}); }

    void removeMarker() { db.run("delete from app_settings where key = ?;", {kNoteCascadeHealMarker}); }
    std::optional<std::string> markerUpdatedAt() {
        // A marker counts only with the value true; any other value reads as absent, like a
        // missing row.
        auto rows = texts("select updated_at from app_settings where key = ? and value_json = 'true';",
                          {kNoteCascadeHealMarker});
        if (rows.empty()) return std::nullopt;
        return rows.front();
    }

    TaskRecord taskIn(const std::string& id, const std::string& workspaceId = kWorkspace) {
        return store->task(id, workspaceId);
    }
    // Gives one column of the rows written for an entity since the latest heal(), oldest first.
    // The column is placed in the SQL as text, so callers may pass an expression that joins
    // several columns and compare them as one string.
    std::vector<std::string> rowsOf(const std::string& table, const std::string& column, const std::string& id) {
        return texts("select " + column + " from " + table + " where entity_id = ? and rowid > ? order by rowid;",
                     {id, markRowid(table)});
    }

    // Runs the healing unforced as an opening would, with the marker gone;
    // returns the result and the window of its time stamp.
    struct Run {
        NoteCascadeHealResult result;
        std::string notBefore;
        std::string notAfter;
    };
    Run heal(bool force = false) {
        // The marks must be taken before the healing runs, so that rowsOf leaves out the entries
        // the gateway wrote while the test was being set up. The two clock readings enclose the
        // call and bound its time stamp.
        noteMarks();
        Run run;
        run.notBefore = currentUTCTimeText();
        run.result = healNoteCascadeOrphans(*store, force);
        run.notAfter = currentUTCTimeText();
        return run;
    }

private:
    void noteMarks() {
        for (const char* table : {"sync_outbox", "write_audit"}) {
            // On an empty table max(rowid) is null; coalesce turns that into 0, below the first
            // row id SQLite assigns.
            marks_[table] = count(std::string("select coalesce(max(rowid), 0) from ") + table + ";");
        }
        mark();
    }
    // Before the first heal() there is no entry and the map yields 0, which makes rowsOf return
    // all rows of the entity.
    std::int64_t markRowid(const std::string& table) { return marks_[table]; }

    std::map<std::string, std::int64_t> marks_;
};

TEST_F(NoteCascadeRepairTest, ArchivesTheTasksLeftActiveBehindArchivedNotes) {
    NoteRecord archived = noteWithTask("Archived", "Extracted");
    const std::string extracted = extractedTaskId(archived);
    const std::string relatedTo = insertTask("tsk_related_to");
    link("note", archived.id, "task", relatedTo, "related-to");
    const std::string context = insertTask("tsk_context");
    // This tie runs from the task to the note, the reverse of the two before it, so the healing
    // has to look at both directions.
    link("task", context, "note", archived.id, "context-note");
    // Ties the healing does not follow or tasks it must leave alone.
    const std::string byHand = insertTask("tsk_by_hand");
    link("task", byHand, "note", archived.id, "related");
    const std::string deletedLink = insertTask("tsk_deleted_link");
    link("note", archived.id, "task", deletedLink, "related-to", true);
    // Its source is not in the list of sources the cascade covers, so it stays active even though
    // its link has the extraction relation.
    const std::string reminder = insertTask("tsk_reminder", "apple-reminders");
    link("note", archived.id, "task", reminder, "note-extracted-task");
    const std::string alreadyArchived = insertTask("tsk_already", "local", "2025-02-10T00:00:00Z");
    link("note", archived.id, "task", alreadyArchived, "related-to");
    archiveByHand(archived);

    NoteRecord live = noteWithTask("Live", "Still here");
    const std::string liveTask = extractedTaskId(live);
    NoteRecord elsewhere = noteWithTask("Elsewhere", "Other workspace", kOtherWorkspace);
    const std::string elsewhereTask = extractedTaskId(elsewhere);
    archiveByHand(elsewhere);

    std::map<std::string, TaskRecord> before;
    for (const auto& id : {extracted, relatedTo, context, byHand, deletedLink, reminder, alreadyArchived, liveTask}) {
        before[id] = taskIn(id);
    }
    before[elsewhereTask] = taskIn(elsewhereTask, kOtherWorkspace);
    // Opening the fixture's store already left a marker, and an unforced run would stop at it.
    removeMarker();

    Run run = heal();

    // The first number counts archived tasks, the second revived links. The four are the
    // extracted, related-to and context-note tasks and the one in the other workspace, so a run is
    // not limited to a single workspace.
    EXPECT_EQ(run.result, (NoteCascadeHealResult{4, 0}));
    const std::optional<std::string> stamp = markerUpdatedAt();
    ASSERT_TRUE(stamp);
    EXPECT_TRUE(parseUTCTimeText(*stamp)) << *stamp;
    // Comparing as text works because these UTC times are written from year down to second, so
    // text order is time order.
    EXPECT_GE(*stamp, run.notBefore);
    EXPECT_LE(*stamp, run.notAfter);

    const std::map<std::string, std::string> archivedIn = {
        {extracted, kWorkspace}, {relatedTo, kWorkspace}, {context, kWorkspace}, {elsewhereTask, kOtherWorkspace}};
    for (const auto& [id, workspaceId] : archivedIn) {
        SCOPED_TRACE(id);
        TaskRecord task = taskIn(id, workspaceId);
        // Starting from the earlier record and changing three fields also proves that title,
        // status and all other fields were left alone.
        TaskRecord expected = before[id];
        expected.deletedAt = *stamp;
        expected.updatedAt = *stamp;
        expected.revision += 1;
        EXPECT_EQ(task, expected);
        // Built from the task as it is now, so the outbox and audit rows must both hold the state
        // after archiving, not before.
        const std::string payload = canonicalJSON(syncPayload(task));
        // The two tables name the same write differently: the outbox sends it as an update, while
        // the audit records an archive.
        EXPECT_EQ(rowsOf("sync_outbox", "operation", id), std::vector<std::string>{"update"});
        EXPECT_EQ(rowsOf("sync_outbox", "payload_json", id), std::vector<std::string>{payload});
        EXPECT_EQ(rowsOf("sync_outbox", "workspace_id", id), std::vector<std::string>{workspaceId});
        EXPECT_EQ(rowsOf("sync_outbox", "created_at", id), std::vector<std::string>{*stamp});
        EXPECT_EQ(rowsOf("write_audit", "operation", id), std::vector<std::string>{"archive"});
        EXPECT_EQ(rowsOf("write_audit", "actor", id), std::vector<std::string>{"local_user"});
        EXPECT_EQ(rowsOf("write_audit", "payload_json", id), std::vector<std::string>{payload});
    }
    for (const auto& id : {byHand, deletedLink, reminder, alreadyArchived, liveTask}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(taskIn(id), before[id]);
        EXPECT_TRUE(rowsOf("sync_outbox", "operation", id).empty());
        EXPECT_TRUE(rowsOf("write_audit", "operation", id).empty());
    }
    // The healing adds no history events under its time stamp, so the repair does not show up as
    // something done to the task.
    EXPECT_EQ(count("select count(*) from task_history_events where created_at = ?;", {*stamp}), 0);
}

TEST_F(NoteCascadeRepairTest, RevivesExtractionLinksWhoseItemRowSurvived) {
    NoteRecord live = noteWithTask("Live", "Kept line");
    const std::string liveLink = extractionLinkId(live);
    deleteLink(liveLink);
    // An archived note's extraction link is revived and its task archived.
    NoteRecord archived = noteWithTask("Archived", "Archived line");
    // This case depends on order. A deleted link leads the cascade to no task, so the link must be
    // revived before the tasks are collected, or the task would stay active.
    const std::string archivedLink = extractionLinkId(archived);
    deleteLink(archivedLink);
    archiveByHand(archived);
    // Not revived: the note was purged, the task was purged, no item row.
    NoteRecord purgedNote = noteWithTask("Purged note", "Purged note line");
    const std::string purgedNoteLink = extractionLinkId(purgedNote);
    deleteLink(purgedNoteLink);
    // The row stays in the table with purged_at set, so the healing has to test that column;
    // finding the row is not enough.
    db.run("update notes set deleted_at = ?, purged_at = ? where id = ?;", {kEarlier, kEarlier, purgedNote.id});
    db.run("update tasks set deleted_at = ? where id = ?;", {kEarlier, extractedTaskId(purgedNote)});
    NoteRecord purgedTaskNote = noteWithTask("Purged task", "Purged task line");
    const std::string purgedTaskLink = extractionLinkId(purgedTaskNote);
    deleteLink(purgedTaskLink);
    db.run("update tasks set deleted_at = ?, purged_at = ? where id = ?;",
           {kEarlier, kEarlier, extractedTaskId(purgedTaskNote)});
    // Note and task are both live here, so the missing item row alone keeps this link deleted.
    const std::string withoutItem = link("note", live.id, "task", insertTask("tsk_no_item"), "note-extracted-task", true);
    removeMarker();

    std::map<std::string, std::int64_t> revisions;
    // Taken before the run, because reviving a link must raise its revision by exactly one.
    for (const auto& id : {liveLink, archivedLink}) revisions[id] = count("select revision from links where id = ?;", {id});
    Run run = heal();

    // One task was archived, the one behind the archived note, and two links were revived. The
    // live note's task needed no change.
    EXPECT_EQ(run.result, (NoteCascadeHealResult{1, 2}));
    const std::string stamp = markerUpdatedAt().value_or("");
    for (const auto& id : {liveLink, archivedLink}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(count("select count(*) from links where id = ? and deleted_at is null;", {id}), 1);
        EXPECT_EQ(count("select revision from links where id = ?;", {id}), revisions[id] + 1);
        const std::string payload = canonicalJSON(store->graphPayload("links", id, kWorkspace));
        EXPECT_EQ(rowsOf("sync_outbox", "entity_type || ' ' || operation", id),
                  std::vector<std::string>{"link update"});
        EXPECT_EQ(rowsOf("sync_outbox", "payload_json", id), std::vector<std::string>{payload});
        EXPECT_EQ(rowsOf("sync_outbox", "created_at", id), std::vector<std::string>{stamp});
        EXPECT_EQ(rowsOf("write_audit", "entity_type || ' ' || operation || ' ' || actor", id),
                  std::vector<std::string>{"link update local_user"});
        EXPECT_EQ(rowsOf("write_audit", "payload_json", id), std::vector<std::string>{payload});
    }
    EXPECT_TRUE(taskIn(extractedTaskId(archived)).deletedAt);
    for (const auto& id : {purgedNoteLink, purgedTaskLink, withoutItem}) {
        SCOPED_TRACE(id);
        // The old deletion time is still there unchanged, so the link was neither revived nor
        // deleted again with a new time.
        EXPECT_EQ(texts("select deleted_at from links where id = ?;", {id}), std::vector<std::string>{kEarlier});
        EXPECT_TRUE(rowsOf("sync_outbox", "operation", id).empty());
    }
}

TEST_F(NoteCascadeRepairTest, RunsOnceUnlessForced) {
    // The opening of a fresh store already ran it and left the marker.
    ASSERT_TRUE(markerUpdatedAt());
    removeMarker();
    // A run that finds nothing to repair still writes the marker; otherwise each later opening
    // would search the whole store again.
    EXPECT_EQ(heal().result, NoteCascadeHealResult{});
    ASSERT_TRUE(markerUpdatedAt());

    NoteRecord archived = noteWithTask("Archived", "Left behind");
    const std::string task = extractedTaskId(archived);
    archiveByHand(archived);
    // Moves the marker into the past, so that the forced run's new time can be told apart from the
    // old one.
    db.run("update app_settings set updated_at = ? where key = ?;", {kEarlier, kNoteCascadeHealMarker});

    const std::int64_t changes = count("select total_changes();");
    EXPECT_EQ(heal().result, NoteCascadeHealResult{});
    EXPECT_EQ(count("select total_changes();"), changes);
    // The damage came after the marker was set, so an unforced run leaves it in place: the marker
    // says that a run took place, not that the store is whole.
    EXPECT_FALSE(taskIn(task).deletedAt);

    Run forced = heal(true);
    EXPECT_EQ(forced.result, (NoteCascadeHealResult{1, 0}));
    // A forced run ignores the existing marker but renews it, with the same time it gives the
    // archived task.
    const std::string stamp = markerUpdatedAt().value_or("");
    EXPECT_GE(stamp, forced.notBefore);
    EXPECT_EQ(taskIn(task).deletedAt, stamp);
    // A forced run over a healed store finds nothing left to do.
    EXPECT_EQ(heal(true).result, NoteCascadeHealResult{});

    // Later openings skip it while the marker stands, and run it once it is gone.
    NoteRecord later = noteWithTask("Later", "Left behind later");
    const std::string laterTask = extractedTaskId(later);
    archiveByHand(later);
    { SQLiteTaskStore reopened(store->databasePath()); }
    // The second connection opened the same file, but the marker was standing, so the opening
    // skipped the healing and the task is still active.
    EXPECT_FALSE(taskIn(laterTask).deletedAt);
    removeMarker();
    { SQLiteTaskStore reopened(store->databasePath()); }
    EXPECT_TRUE(taskIn(laterTask).deletedAt);
    EXPECT_TRUE(markerUpdatedAt());
}

TEST_F(NoteCascadeRepairTest, AFailedRunLeavesNothingBehindAndRunsAgainAtTheNextOpening) {
    NoteRecord archived = noteWithTask("Archived", "Left behind");
    const std::string task = extractedTaskId(archived);
    archiveByHand(archived);
    NoteRecord live = noteWithTask("Live", "Kept line");
    const std::string deadLink = extractionLinkId(live);
    deleteLink(deadLink);
    removeMarker();
    // The marker is the last write: refusing it fails the run after every
    // task and link write has been made.
    db.execute("create trigger refuse_marker before insert on app_settings begin "
               "select raise(abort, 'marker refused'); end;");
    const TaskRecord taskBefore = taskIn(task);
    const std::int64_t outbox = rows("sync_outbox");
    const std::int64_t audit = rows("write_audit");

    // A try block is used because both the error case and its text are checked, so the test knows
    // that the trigger caused the failure.
    try {
        healNoteCascadeOrphans(*store, false);
        ADD_FAILURE() << "expected the marker write to fail";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error.errorCase(), SQLiteTaskStoreError::Case::sqlite);
        EXPECT_NE(error.payload().find("marker refused"), std::string::npos) << error.describe();
    }
    EXPECT_EQ(store->transactionDepth(), 0);
    // The task had already been archived inside the transaction when the marker was refused. An
    // equal record shows that the rollback undid this, including the revision.
    EXPECT_EQ(taskIn(task), taskBefore);
    EXPECT_EQ(texts("select deleted_at from links where id = ?;", {deadLink}), std::vector<std::string>{kEarlier});
    // The sync and audit rows are written in the same transaction as the repairs, so none may be
    // left to announce a change that was rolled back.
    EXPECT_EQ(rows("sync_outbox"), outbox);
    EXPECT_EQ(rows("write_audit"), audit);
    EXPECT_FALSE(markerUpdatedAt());

    // An opening meeting the same failure still opens.
    SQLiteTaskStore reopenedWhileBroken(store->databasePath());
    // The failed healing left no marker, which is what makes the next opening try again.
    EXPECT_FALSE(markerUpdatedAt());

    db.execute("drop trigger refuse_marker;");
    SQLiteTaskStore reopened(store->databasePath());
    EXPECT_TRUE(taskIn(task).deletedAt);
    // Both halves of the repair are made up in one opening: the task above is archived and this
    // link is live again.
    EXPECT_EQ(count("select count(*) from links where id = ? and deleted_at is null;", {deadLink}), 1);
    EXPECT_TRUE(markerUpdatedAt());
}

}  // namespace
