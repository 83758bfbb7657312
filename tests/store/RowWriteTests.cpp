/*
 * Checks the store's row writes against a database file in a temporary folder: task and note
 * inserts and updates, soft deletes of tags and links, and the JSON payloads that go with them. A
 * test writes through the store, then reads the same tables with plain SQL over the store's own
 * connection, which also lets it plant column values that an insert leaves out. Two workspaces are
 * seeded first, so a call with the wrong one still names a workspace that exists. Writes that
 * queue outbox and audit rows run inside store.transaction.
 */
#include "core/base/CanonicalJSON.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/SyncPayloads.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>

using namespace corvelane;

namespace {

// The external id differs from the id on purpose: the insert test expects the store to replace it
// with the id, while the payload test expects the record's own value to come through.
TaskRecord sampleTask() {
    TaskRecord t;
    t.id = "tsk_1";
    t.workspaceId = "w";
    t.title = "Write report";
    t.source = "local";
    t.sourceRef = "ref";
    t.createdAt = "2024-05-01T08:30:00Z";
    t.updatedAt = "2024-05-01T08:30:00Z";
    t.externalId = "ignored-external";
    return t;
}

// The values are positional, so a field added in the middle of NoteRecord would shift those after
// it. The 3 is the revision. The created and updated times differ so that a test can tell which of
// them stamps a queued row.
NoteRecord sampleNote() {
    return {"nte_1", "w", "Plan", "- [ ] a/b", "local", "2024-05-01T08:30:00Z", "2024-05-01T09:00:00Z",
            std::nullopt, 3, std::nullopt, std::nullopt};
}

// Member order matters: the store needs the folder, and db refers to a connection reached through
// the store. Destruction runs in reverse, so the store goes before the folder does.
class RowWriteTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);

    void SetUp() override {
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't'), "
               "('other', 'O', 't', 't');");
    }
    std::int64_t count(const std::string& sql) { return db.int64(sql); }
};

// Compares the whole record, so a field that is set here and lost by the insert or the read shows
// up as a difference.
TEST_F(RowWriteTest, InsertedTaskReadsBackWithItsIdAsExternalId) {
    TaskRecord t = sampleTask();
    t.status = TaskStatus::completed;
    t.completedAt = "2024-05-02T00:00:00Z";
    t.revision = 4;
    t.description = "d";
    t.priority = "high";
    t.startAt = "2024-05-03";
    t.scheduledAt = "2024-05-04";
    t.dueAt = "2024-05-05";
    t.recurrence = "FREQ=DAILY";
    // No task with this id exists, and the insert is still expected to succeed.
    t.parentId = "tsk_parent";
    t.reminderEnabled = 1;
    t.reminderAnchor = "due";
    t.reminderOffsetMinutes = 30;
    t.location = "Office";
    // This value and the manual order below are set only to show that an insert drops them.
    t.deletedAt = "not written";
    t.manualOrder = 9.0;
    store.insertTask(t);

    // The stored row should differ from the input in three fields: the external id becomes the id,
    // and the deletion time and manual order come back empty.
    TaskRecord expected = t;
    expected.externalId = t.id;
    expected.deletedAt.reset();
    expected.manualOrder.reset();
    EXPECT_EQ(store.task("tsk_1", "w"), expected);
    EXPECT_EQ(count("select count(*) from tasks where purged_at is null and deleted_at is null;"), 1);
}

// A second insert must fail rather than replace the first row. FAIL returns from the test instead
// of throwing, so the catch block sees only what the store throws.
TEST_F(RowWriteTest, InsertTaskFailsOnADuplicateId) {
    store.insertTask(sampleTask());
    try {
        store.insertTask(sampleTask());
        FAIL() << "expected a primary-key failure";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error.errorCase(), SQLiteTaskStoreError::Case::sqlite);
        EXPECT_NE(error.payload().find("UNIQUE"), std::string::npos) << error.payload();
    }
}

TEST_F(RowWriteTest, UpdateTaskRewritesChangeableColumnsOnly) {
    store.insertTask(sampleTask());
    // An insert leaves these columns empty, so they are filled directly to see which of them an
    // update touches.
    db.run("update tasks set manual_order = 2.5, deleted_at = 'd', purged_at = 'p' where id = 'tsk_1';");

    TaskRecord changed = sampleTask();
    changed.title = "Renamed";
    changed.status = TaskStatus::completed;
    changed.completedAt = "2024-06-01T00:00:00Z";
    changed.updatedAt = "2024-06-01T00:00:00Z";
    changed.revision = 5;
    changed.dueAt = "2024-06-02";
    changed.sourceRef = "new ref";
    changed.reminderEnabled = 0;
    // The update must ignore this source, the creation time and the manual order: the row keeps
    // "local", its first time and the planted 2.5, not 7.0.
    changed.source = "ics";
    changed.createdAt = "never";
    changed.manualOrder = 7.0;
    store.updateTask(changed);

    TaskRecord stored = store.task("tsk_1", "w");
    EXPECT_EQ(stored.title, "Renamed");
    EXPECT_EQ(stored.status, TaskStatus::completed);
    EXPECT_EQ(stored.revision, 5);
    EXPECT_EQ(stored.dueAt, "2024-06-02");
    EXPECT_EQ(stored.sourceRef, "new ref");
    EXPECT_EQ(stored.reminderEnabled, 0);
    EXPECT_EQ(stored.deletedAt, std::nullopt) << "an absent deletedAt restores the row";
    EXPECT_EQ(stored.source, "local");
    EXPECT_EQ(stored.createdAt, "2024-05-01T08:30:00Z");
    EXPECT_EQ(stored.externalId, "tsk_1");
    EXPECT_EQ(stored.manualOrder, 2.5);
    // Clearing deleted_at does not clear purged_at; the planted 'p' has to survive the update.
    EXPECT_EQ(test::textColumn(db, "select purged_at from tasks;"), std::vector<std::string>{"p"});
}

// The record's workspace is part of the lookup, not a new value to store. Task tsk_1 lives in 'w',
// so an update that says 'other' matches no row, even though the id exists.
TEST_F(RowWriteTest, UpdateTaskOfAnotherWorkspaceIsNotFoundAndChangesNothing) {
    store.insertTask(sampleTask());
    TaskRecord moved = sampleTask();
    moved.workspaceId = "other";
    moved.title = "Hijacked";
    try {
        store.updateTask(moved);
        FAIL() << "expected taskNotFound";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::taskNotFound("tsk_1"));
    }
    EXPECT_EQ(store.task("tsk_1", "w").title, "Write report");
}

// Follows one note through insert, archive, refused edit and restore. Each step relies on the row
// left by the one before, so the order cannot change.
TEST_F(RowWriteTest, NoteRowsInsertWithDefaultsAndUpdateOnlyWhenAllowed) {
    store.insertNote(sampleNote());
    auto row = db.prepare("select external_id, created_by_type, created_via, kind, body_json, deleted_at from notes;");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.text(0), "nte_1");
    EXPECT_EQ(row.text(1), "user");
    EXPECT_TRUE(row.isNull(2));
    EXPECT_EQ(row.text(3), "manual");
    EXPECT_TRUE(row.isNull(4));
    EXPECT_TRUE(row.isNull(5));

    NoteRecord archived = sampleNote();
    archived.deletedAt = "2024-06-01T00:00:00Z";
    archived.revision = 4;
    // The flag concerns the stored row, not the record passed in. The row is still live here, so
    // false is enough to archive it.
    store.updateNote(archived, false);
    EXPECT_EQ(store.note("nte_1", "w", true).deletedAt, "2024-06-01T00:00:00Z");

    // This copy has no deletion time, yet the edit is refused, because the stored row is archived
    // and the flag is false.
    NoteRecord edited = sampleNote();
    edited.title = "Edited";
    try {
        store.updateNote(edited, false);
        FAIL() << "expected noteNotFound for an archived note";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::noteNotFound("nte_1"));
    }
    // With true the archived row may be written, and the record's empty deletion time restores it.
    store.updateNote(edited, true);
    NoteRecord stored = store.note("nte_1", "w", false);
    EXPECT_EQ(stored.title, "Edited");
    EXPECT_EQ(stored.deletedAt, std::nullopt);
    // The revision is written as given: it goes from 4 back to 3, because the edited copy started
    // from the sample.
    EXPECT_EQ(stored.revision, 3);

    // Allowing archived rows does not widen the workspace match.
    edited.workspaceId = "other";
    EXPECT_THROW(store.updateNote(edited, true), SQLiteTaskStoreError);
}

// Absent fields must appear as null instead of being left out, so the key count stays at 24. The
// exact text also pins the sorted keys and the lack of spaces.
TEST_F(RowWriteTest, TaskPayloadHasEveryKeyWithNullsForAbsentFields) {
    TaskRecord t = sampleTask();
    t.manualOrder = 2.5;
    nlohmann::json payload = syncPayload(t);
    EXPECT_EQ(payload.size(), 24u);
    EXPECT_EQ(canonicalJSON(payload),
              R"({"completed_at":null,"created_at":"2024-05-01T08:30:00Z","deleted_at":null,"description":null,)"
              R"("due_at":null,"external_id":"ignored-external","id":"tsk_1","location":null,"manual_order":2.5,)"
              R"("parent_id":null,"priority":null,"recurrence":null,"reminder_anchor":null,"reminder_enabled":null,)"
              R"("reminder_offset_minutes":null,"revision":0,"scheduled_at":null,"source":"local","source_ref":"ref",)"
              R"("start_at":null,"status":"open","title":"Write report","updated_at":"2024-05-01T08:30:00Z",)"
              R"("workspace_id":"w"})");

    t.status = TaskStatus::completed;
    t.reminderEnabled = 1;
    // Zero is a real offset and must not turn into null.
    t.reminderOffsetMinutes = 0;
    payload = syncPayload(t);
    EXPECT_EQ(payload["status"], "completed");
    // The flag has to stay the integer 1; a JSON true would fail this check.
    EXPECT_TRUE(payload["reminder_enabled"].is_number_integer());
    EXPECT_EQ(payload["reminder_offset_minutes"], 0);
}

// The canonical text escapes the slash, so "a/b" in the body becomes "a\/b". The creator falls
// back to "user" until the record names another.
TEST_F(RowWriteTest, NotePayloadHasFixedKindAndNulls) {
    NoteRecord n = sampleNote();
    EXPECT_EQ(canonicalJSON(syncPayload(n)),
              R"({"body_json":null,"body_markdown":"- [ ] a\/b","created_at":"2024-05-01T08:30:00Z",)"
              R"("created_by_type":"user","created_via":null,"deleted_at":null,"external_id":"nte_1","id":"nte_1",)"
              R"("imported_path":null,"kind":"manual","purged_at":null,"revision":3,"source":"local","title":"Plan",)"
              R"("updated_at":"2024-05-01T09:00:00Z","workspace_id":"w"})");
    n.createdByType = "agent";
    n.createdVia = "gateway";
    EXPECT_EQ(syncPayload(n)["created_by_type"], "agent");
    EXPECT_EQ(syncPayload(n)["created_via"], "gateway");
}

// One write gives two rows with different wording: for "archive" the outbox says "update", while
// the audit row keeps "archive".
TEST_F(RowWriteTest, NoteWriteQueuesUpdateButAuditsTheOwnWord) {
    NoteRecord n = sampleNote();
    store.insertNote(n);
    // Planted so that the outbox payload has a known base_server_seq to carry; the audit payload
    // must not contain it.
    db.run("update notes set server_seq = 12 where id = 'nte_1';");
    struct Case {
        const char* operation;
        const char* outbox;
    };
    const Case cases[] = {{"create", "create"}, {"update", "update"}, {"archive", "update"}, {"restore", "update"}};
    for (const auto& c : cases) {
        store.transaction([&] { store.recordNoteWrite(n, c.operation); });
        // Rows from earlier turns are not cleared, so the highest rowid picks the latest one.
        auto outbox = db.prepare("select entity_type, operation, created_at, payload_json from sync_outbox order by rowid "
                                 "desc limit 1;");
        ASSERT_TRUE(outbox.step());
        EXPECT_EQ(outbox.text(0), "note");
        EXPECT_EQ(outbox.text(1), c.outbox);
        // The stamp is the note's updated time, 09:00, not its creation time of 08:30 or the
        // clock.
        EXPECT_EQ(outbox.text(2), "2024-05-01T09:00:00Z");
        EXPECT_EQ(nlohmann::json::parse(outbox.text(3))["base_server_seq"], 12);

        auto audit = db.prepare("select entity_type, operation, actor, created_at, payload_json from write_audit order "
                                "by rowid desc limit 1;");
        ASSERT_TRUE(audit.step());
        EXPECT_EQ(audit.text(0), "note");
        EXPECT_EQ(audit.text(1), c.operation);
        EXPECT_EQ(audit.text(2), "local_user");
        EXPECT_EQ(audit.text(3), "2024-05-01T09:00:00Z");
        EXPECT_EQ(audit.text(4), canonicalJSON(syncPayload(n))) << "the audit payload has no server sequence";
    }
}

TEST_F(RowWriteTest, GraphPayloadReadsEachColumnAsTextOrNullWithIntegerRevision) {
    db.run("insert into tags (id, workspace_id, name, color, created_at, updated_at, deleted_at, revision) values "
           "('tag_1', 'w', 'work', null, 'c', 'u', null, 2);");
    EXPECT_EQ(canonicalJSON(store.graphPayload("tags", "tag_1", "w")),
              R"({"color":null,"created_at":"c","deleted_at":null,"id":"tag_1","name":"work","revision":2,)"
              R"("updated_at":"u","workspace_id":"w"})");
    // A row of another workspace gives an empty object, whereas a table outside the graph set
    // throws.
    EXPECT_EQ(store.graphPayload("tags", "tag_1", "other"), nlohmann::json::object());
    EXPECT_THROW(store.graphPayload("tasks", "tag_1", "w"), std::invalid_argument);
    EXPECT_EQ(SQLiteTaskStore::graphColumns().size(), 3u);
    // Pins the size of the column list, so adding a column to the link payload means changing this
    // number too.
    EXPECT_EQ(SQLiteTaskStore::graphColumns().at("links").size(), 10u);
}

// Runs the same delete over three tables and compares the row, the outbox entry and the audit
// entry after each.
TEST_F(RowWriteTest, SoftDeletingGraphRowsRaisesRevisionAndQueuesADelete) {
    db.run("insert into tasks (id, workspace_id, title, created_at, updated_at) values ('t', 'w', 'x', 'c', 'c');");
    db.run("insert into tags (id, workspace_id, name, created_at, updated_at, revision) values "
           "('tag_1', 'w', 'work', 'c', 'u', 2);");
    db.run("insert into entity_tags (id, workspace_id, entity_type, entity_id, tag_id, created_at) values "
           "('et_1', 'w', 'task', 't', 'tag_1', 'c');");
    db.run("insert into links (id, workspace_id, from_type, from_id, to_type, to_id, relation_type, created_at) "
           "values ('lnk_1', 'w', 'note', 'n', 'task', 't', 'related-to', 'c');");
    struct Case {
        const char* table;
        const char* id;
        const char* entityType;
        std::int64_t revision;
    };
    // The last number is the revision expected after the delete: the tag starts at 2 and reaches
    // 3, while the other two are inserted without one and reach 1.
    const Case cases[] = {{"tags", "tag_1", "tag", 3}, {"entity_tags", "et_1", "entity_tag", 1},
                          {"links", "lnk_1", "link", 1}};
    for (const auto& c : cases) {
        bool deleted = store.transaction([&] { return store.softDeleteGraph(c.table, c.id, "w", "2024-07-01T00:00:00Z"); });
        EXPECT_TRUE(deleted) << c.table;
        // A soft-deleted row can still be read. Both queued payloads must equal this later
        // reading, so they have to describe the row after the change, with its new revision and
        // deletion time.
        nlohmann::json payload = store.graphPayload(c.table, c.id, "w");
        EXPECT_EQ(payload["deleted_at"], "2024-07-01T00:00:00Z");
        EXPECT_EQ(payload["revision"], c.revision);

        auto outbox = db.prepare("select entity_type, entity_id, operation, payload_json, created_at from sync_outbox "
                                 "order by rowid desc limit 1;");
        ASSERT_TRUE(outbox.step());
        EXPECT_EQ(outbox.text(0), c.entityType);
        EXPECT_EQ(outbox.text(1), c.id);
        EXPECT_EQ(outbox.text(2), "delete");
        EXPECT_EQ(outbox.text(3), canonicalJSON(payload));
        EXPECT_EQ(outbox.text(4), "2024-07-01T00:00:00Z");
        auto audit = db.prepare("select entity_type, operation, actor, payload_json from write_audit order by rowid desc "
                                "limit 1;");
        ASSERT_TRUE(audit.step());
        EXPECT_EQ(audit.text(0), c.entityType);
        EXPECT_EQ(audit.text(1), "delete");
        EXPECT_EQ(audit.text(2), "local_user");
        EXPECT_EQ(audit.text(3), canonicalJSON(payload));
    }
    EXPECT_EQ(store.graphPayload("tags", "tag_1", "w")["updated_at"], "2024-07-01T00:00:00Z");
}

// Covers an unknown id, a live tag asked for under the wrong workspace, and an unknown link. A
// miss returns false and must not leave an outbox or audit row behind.
TEST_F(RowWriteTest, SoftDeletingAMissingGraphRowChangesAndQueuesNothing) {
    db.run("insert into tags (id, workspace_id, name, created_at, updated_at) values ('tag_1', 'w', 'work', 'c', 'u');");
    for (const auto& [table, id, workspace] : {std::tuple{"tags", "tag_missing", "w"}, std::tuple{"tags", "tag_1", "other"},
                                               std::tuple{"links", "lnk_missing", "w"}}) {
        // The lambda uses the loop's structured bindings, which may be captured only from C++20
        // on.
        EXPECT_FALSE(store.transaction([&] { return store.softDeleteGraph(table, id, workspace, "now"); })) << table << id;
    }
    EXPECT_EQ(count("select count(*) from sync_outbox;"), 0);
    EXPECT_EQ(count("select count(*) from write_audit;"), 0);
    EXPECT_EQ(store.graphPayload("tags", "tag_1", "w")["revision"], 0);
    // An unsupported table is an error, not a miss, so it throws instead of returning false.
    EXPECT_THROW(store.softDeleteGraph("notes", "x", "w", "now"), std::invalid_argument);
}

}  // namespace
