/*
 * Checks what applyRemote does with one change from the sync service: whether it refuses it,
 * ignores it, finds it stale or writes it. A refused change must leave the whole file as it was,
 * while a stale one is dropped but still moves the workspace's updated_at. Fresh changes insert,
 * rewrite or soft-delete a task or note, keeping the columns that belong to the device. Cases
 * build on small valid payloads and alter a field or two, and they often set columns by plain SQL
 * first to show what a change may overwrite.
 */
#include "core/base/Clock.h"
#include "core/store/StoreConnection.h"
#include "RemoteChangeFixture.h"

#include <gtest/gtest.h>

using namespace corvelane;
using test::remoteChange;
using test::rowOf;

namespace {

class StoreRemoteChangeTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);

    // Adds the workspace that changes are applied to and a second one that owns rows they must not
    // reach.
    void SetUp() override {
        db.run("insert into workspaces (id, name, created_at, updated_at) values "
               "('w', 'W', 't0', 't0'), ('other', 'O', 't0', 't0');");
    }

    // The smallest payload most cases need. Its creation and update times differ by an hour, so a
    // column filled from the wrong one is noticed.
    static nlohmann::json taskPayload(const std::string& id, std::int64_t revision = 1) {
        return {{"id", id},
                {"workspace_id", "w"},
                {"title", "Remote task"},
                {"status", "open"},
                {"revision", revision},
                {"created_at", "2026-03-01T08:00:00Z"},
                {"updated_at", "2026-03-01T09:00:00Z"}};
    }
    static nlohmann::json notePayload(const std::string& id, std::int64_t revision = 1) {
        return {{"id", id},
                {"workspace_id", "w"},
                {"title", "Remote note"},
                {"body_markdown", "# body"},
                {"revision", revision},
                {"created_at", "2026-03-01T08:00:00Z"},
                {"updated_at", "2026-03-01T09:00:00Z"}};
    }
    // Applies the change as workspace \"w\", the one named in both payload builders; a case about
    // another workspace calls the store directly.
    void apply(const SyncV1Change& change) { store.applyRemote(change, "w"); }
    // Gives null both for a missing row and for a column that is null, so a check against null
    // says nothing about whether the row exists.
    nlohmann::json column(const std::string& table, const std::string& id, const std::string& name) {
        auto row = rowOf(db, table, id);
        return row.is_null() ? nlohmann::json() : row[name];
    }
};

TEST_F(StoreRemoteChangeTest, InsertsATaskFromEveryPayloadKeyWithoutAuditOutboxOrHistory) {
    nlohmann::json payload = taskPayload("tsk_1", 4);
    // Overwrites the open status and fills the optional fields. Two entries must not get through:
    // reminder_enabled, which stays null although 1 is sent, and a key the table does not have.
    payload.update({{"status", "completed"},
                    {"source", "ics"},
                    {"description", "d"},
                    {"location", "l"},
                    {"priority", "high"},
                    {"start_at", "2026-03-02"},
                    {"scheduled_at", "2026-03-03"},
                    {"due_at", "2026-03-04"},
                    {"recurrence", "FREQ=DAILY"},
                    {"parent_id", "tsk_0"},
                    {"external_id", "ext-1"},
                    {"source_ref", "ref"},
                    {"completed_at", "2026-03-01T09:00:00Z"},
                    {"deleted_at", nullptr},
                    {"manual_order", 2.5},
                    {"reminder_enabled", 1},
                    {"unknown_key", "ignored"}});
    apply(remoteChange("task", "tsk_1", "upsert", payload, 12));

    nlohmann::json row = rowOf(db, "tasks", "tsk_1");
    nlohmann::json expected = {{"workspace_id", "w"},    {"title", "Remote task"},      {"status", "completed"},
                               {"source", "ics"},        {"description", "d"},           {"location", "l"},
                               {"priority", "high"},     {"start_at", "2026-03-02"},     {"scheduled_at", "2026-03-03"},
                               {"due_at", "2026-03-04"}, {"recurrence", "FREQ=DAILY"},   {"parent_id", "tsk_0"},
                               {"external_id", "ext-1"}, {"source_ref", "ref"},          {"revision", 4},
                               {"completed_at", "2026-03-01T09:00:00Z"},                 {"deleted_at", nullptr},
                               {"created_at", "2026-03-01T08:00:00Z"}, {"updated_at", "2026-03-01T09:00:00Z"},
                               {"manual_order", 2.5},    {"server_seq", 12},             {"reminder_enabled", nullptr}};
    // Walks only the expected columns and names the one that differs, so columns not listed here
    // do not affect the result.
    for (auto it = expected.begin(); it != expected.end(); ++it) EXPECT_EQ(row[it.key()], it.value()) << it.key();
    EXPECT_EQ(db.int64("select count(*) from write_audit;"), 0);
    // A change received from the service must not be queued again, or the device would send it
    // straight back.
    EXPECT_EQ(db.int64("select count(*) from sync_outbox;"), 0);
    EXPECT_EQ(db.int64("select count(*) from task_history_events;"), 0);
    // The workspace takes the payload's own update time, not the time at which the change was
    // applied.
    EXPECT_EQ(column("workspaces", "w", "updated_at"), "2026-03-01T09:00:00Z");
}

TEST_F(StoreRemoteChangeTest, MissingTimesAndSourceFallBackToSystemTimeAndRemote) {
    apply(remoteChange("task", "tsk_1", "upsert", {{"id", "tsk_1"}, {"workspace_id", "w"}, {"title", "t"},
                                                   {"status", "open"}}));
    // The source is sent as null here and left out for the task above; both must end as
    // \"remote\".
    apply(remoteChange("note", "nte_1", "upsert", {{"id", "nte_1"}, {"workspace_id", "w"}, {"title", "n"},
                                                   {"source", nullptr}}));
    for (auto [table, id] : {std::pair{"tasks", "tsk_1"}, std::pair{"notes", "nte_1"}}) {
        auto row = rowOf(db, table, id);
        EXPECT_TRUE(test::isSystemTime(row["created_at"])) << row;
        EXPECT_TRUE(test::isSystemTime(row["updated_at"])) << row;
        EXPECT_EQ(row["source"], "remote");
        EXPECT_EQ(row["revision"], 0);
    }
    EXPECT_EQ(column("notes", "nte_1", "body_markdown"), "");
    // A new note without an external id is given its own id as one.
    EXPECT_EQ(column("notes", "nte_1", "external_id"), "nte_1");
    EXPECT_TRUE(test::isSystemTime(column("workspaces", "w", "updated_at")));
}

TEST_F(StoreRemoteChangeTest, MissingTimesComeFromTheStoresSyncClockWhenOneIsGiven) {
    // This store has its own file, and the case adds no workspace row to it. The workspace read at
    // the end is there because applying the change took care of it, dated by the same clock.
    SQLiteTaskStore fixed(dir.file("fixed.sqlite"), std::make_shared<FixedClock>("2031-07-04T12:00:00Z"));
    fixed.applyRemote(remoteChange("task", "tsk_1", "upsert",
                                   {{"id", "tsk_1"}, {"workspace_id", "w"}, {"title", "t"}, {"status", "open"}}),
                      "w");
    auto task = rowOf(StoreConnection::of(fixed), "tasks", "tsk_1");
    EXPECT_EQ(task["created_at"], "2031-07-04T12:00:00Z");
    EXPECT_EQ(task["updated_at"], "2031-07-04T12:00:00Z");
    EXPECT_EQ(rowOf(StoreConnection::of(fixed), "workspaces", "w")["updated_at"], "2031-07-04T12:00:00Z");
}

TEST_F(StoreRemoteChangeTest, MalformedChangesAreRefusedAndChangeNothing) {
    // A held row gives the refused deletes and updates below something they could damage.
    apply(remoteChange("task", "tsk_held", "upsert", taskPayload("tsk_held")));
    db.run("insert into tasks (id, workspace_id, title, created_at, updated_at) values "
           "('tsk_foreign', 'other', 'x', 't', 't');");
    db.run("insert into notes (id, workspace_id, title, created_at, updated_at) values "
           "('nte_foreign', 'other', 'x', 't', 't');");
    // Takes the payload by value and returns the altered copy, so no case affects another. A
    // discarded value means that the key is to be removed; null could not serve for that, since
    // null is itself a value a payload can carry.
    auto with = [](nlohmann::json payload, const std::string& key, nlohmann::json value) {
        if (value.is_discarded()) {
            payload.erase(key);
        } else {
            payload[key] = value;
        }
        return payload;
    };
    const nlohmann::json removed = nlohmann::json(nlohmann::json::value_t::discarded);
    // Two messages keep the kinds of refusal apart: a change with a bad shape, and one whose
    // payload does not match the entity id or the workspace it is applied to. Fields of the wrong
    // type are named by invalidField instead.
    const auto malformed = SQLiteTaskStoreError::sqlite("Malformed sync change.");
    const auto mismatch = SQLiteTaskStoreError::sqlite("Workspace mismatch.");
    struct Case {
        const char* what;
        SyncV1Change change;
        SQLiteTaskStoreError expected;
    };
    // Each expected error shows which check stopped the change. Changes to the held task carry
    // revisions 5 and 9 against its stored 1, so they would count as fresh and cannot pass
    // unnoticed as stale. The empty payload on a delete ends as a mismatch because it has no id to
    // compare.
    const Case cases[] = {
        {"operation update", remoteChange("task", "tsk_1", "update", taskPayload("tsk_1")), malformed},
        {"operation create", remoteChange("note", "nte_1", "create", notePayload("nte_1")), malformed},
        {"empty entity id", remoteChange("task", "", "upsert", taskPayload("")), malformed},
        {"delete with empty payload", remoteChange("task", "tsk_held", "delete", nlohmann::json::object()), mismatch},
        {"payload id missing", remoteChange("task", "tsk_1", "upsert", with(taskPayload("tsk_1"), "id", removed)),
         mismatch},
        {"payload id differs", remoteChange("task", "tsk_1", "upsert", taskPayload("tsk_2")), mismatch},
        {"workspace differs", remoteChange("note", "nte_1", "upsert", with(notePayload("nte_1"), "workspace_id", "x")),
         mismatch},
        {"workspace not text", remoteChange("task", "tsk_1", "upsert", with(taskPayload("tsk_1"), "workspace_id", 1)),
         mismatch},
        {"source a number", remoteChange("task", "tsk_1", "upsert", with(taskPayload("tsk_1"), "source", 3)),
         SQLiteTaskStoreError::invalidField("source")},
        {"created_at a boolean",
         remoteChange("note", "nte_1", "upsert", with(notePayload("nte_1"), "created_at", true)),
         SQLiteTaskStoreError::invalidField("created_at")},
        {"updated_at an object",
         remoteChange("task", "tsk_1", "upsert", with(taskPayload("tsk_1"), "updated_at", {{"a", 1}})),
         SQLiteTaskStoreError::invalidField("updated_at")},
        {"deleted_at an array on a delete",
         remoteChange("task", "tsk_held", "delete",
                      with(taskPayload("tsk_held", 5), "deleted_at", nlohmann::json::array({1}))),
         SQLiteTaskStoreError::invalidField("deleted_at")},
        {"upsert without title", remoteChange("task", "tsk_1", "upsert", with(taskPayload("tsk_1"), "title", removed)),
         malformed},
        {"note title a number", remoteChange("note", "nte_1", "upsert", with(notePayload("nte_1"), "title", 5)),
         malformed},
        {"task status another word",
         remoteChange("task", "tsk_1", "upsert", with(taskPayload("tsk_1"), "status", "done")), malformed},
        {"task status missing",
         remoteChange("task", "tsk_held", "upsert", with(taskPayload("tsk_held", 9), "status", removed)), malformed},
        {"task id of another workspace", remoteChange("task", "tsk_foreign", "upsert", taskPayload("tsk_foreign")),
         SQLiteTaskStoreError::invalidField("workspace_id")},
        {"note id of another workspace, delete",
         remoteChange("note", "nte_foreign", "delete", notePayload("nte_foreign")),
         SQLiteTaskStoreError::invalidField("workspace_id")},
    };
    for (const auto& c : cases) {
        // Taken anew for each case, so a failure is reported only for the change that caused it.
        nlohmann::json before = test::storeSnapshot(db);
        EXPECT_EQ(test::storeError([&] { apply(c.change); }), c.expected) << c.what;
        EXPECT_EQ(test::storeSnapshot(db), before) << c.what;
        // A refusal must also close whatever transaction it was raised in, or the next change
        // would run inside it.
        EXPECT_EQ(store.transactionDepth(), 0) << c.what;
    }
}

TEST_F(StoreRemoteChangeTest, ARefusalInsideTheTransactionUndoesTheWorkspaceTouch) {
    nlohmann::json payload = taskPayload("tsk_1");
    // The payload and the call name the same new workspace, so the comparison between them passes
    // and only the status is at fault. The row for that workspace must not outlive the refusal.
    payload["workspace_id"] = "ws_fresh";
    payload["status"] = "archived";
    EXPECT_EQ(test::storeError([&] { store.applyRemote(remoteChange("task", "tsk_1", "upsert", payload), "ws_fresh"); }),
              SQLiteTaskStoreError::sqlite("Malformed sync change."));
    EXPECT_EQ(db.int64("select count(*) from workspaces where id = 'ws_fresh';"), 0);
}

TEST_F(StoreRemoteChangeTest, OtherEntityTypesAreIgnored) {
    nlohmann::json before = test::storeSnapshot(db);
    EXPECT_NO_THROW(apply(remoteChange("customer", "cus_1", "upsert", {{"id", "cus_1"}, {"workspace_id", "w"}})));
    // An empty id and an unknown operation are refused for a task, yet here they pass without an
    // error, so the entity type is looked at before the rest of the change.
    EXPECT_NO_THROW(apply(remoteChange("attachment", "", "bogus", nlohmann::json::object())));
    EXPECT_EQ(test::storeSnapshot(db), before);
    EXPECT_EQ(db.int64("select count(*) from customers;"), 0);
}

// A change that carries a sequence is judged by it alone and must be higher than the stored one.
// Without a sequence, the revision must be higher than the stored revision. Equal values are stale
// both ways, so receiving a change twice has no effect the second time.
TEST_F(StoreRemoteChangeTest, FreshnessGoesBySequenceWhenGivenElseByRevision) {
    struct Case {
        const char* what;
        std::int64_t localRevision;
        std::optional<std::int64_t> localSequence;
        // Kept as JSON because some cases send a fraction or text where a whole number belongs.
        nlohmann::json incomingRevision;
        std::optional<std::int64_t> incomingSequence;
        bool applied;
    };
    // With sequence 7 stored, an incoming 8 applies even though its revision 1 is below the local
    // 5, while an incoming 7 is stale although its revision 9 is above the local 1. When no
    // sequence is stored, any of the given ones wins. In the last cases 2.5 and \"5\" count as 0,
    // not 2 or 5, and 0 is not higher than the local 0.
    const Case cases[] = {
        {"equal sequence is stale", 1, 7, 9, 7, false},
        {"higher sequence applies even with a lower revision", 5, 7, 1, 8, true},
        {"lower sequence is stale", 1, 7, 9, 6, false},
        {"sequence against a null stored sequence", 3, std::nullopt, 0, 1, true},
        {"equal revision without sequence is stale", 3, 7, 3, std::nullopt, false},
        {"higher revision without sequence applies", 3, 7, 4, std::nullopt, true},
        {"negative revision counts as 0", 0, std::nullopt, -2, std::nullopt, false},
        {"fractional revision counts as 0", 0, std::nullopt, 2.5, std::nullopt, false},
        {"revision as text counts as 0", 0, std::nullopt, "5", std::nullopt, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        for (const char* type : {"task", "note"}) {
            // The counter moves on for each type as well as each case, giving task0, note1, task2
            // and so on, so no row is met twice.
            std::string id = std::string(type) + std::to_string(index++);
            std::string table = std::string(type) + "s";
            // Inserted by plain SQL because the case needs an exact pair of revision and sequence,
            // including a null sequence, without going through the code under test.
            db.run("insert into " + table + " (id, workspace_id, title, created_at, updated_at, revision, server_seq) "
                   "values (?, 'w', 'local', 'c', 'u', ?, ?);",
                   {id, c.localRevision, SQLiteValue(c.localSequence)});
            nlohmann::json payload = std::string(type) == "task" ? taskPayload(id) : notePayload(id);
            payload["revision"] = c.incomingRevision;
            apply(remoteChange(type, id, "upsert", payload, c.incomingSequence));
            // The local title gives way only if the change was written, so the title tells whether
            // it was applied.
            EXPECT_EQ(column(table, id, "title") != "local", c.applied) << c.what << " " << type;
        }
    }
}

TEST_F(StoreRemoteChangeTest, AStaleChangeStillTouchesTheWorkspace) {
    apply(remoteChange("task", "tsk_1", "upsert", taskPayload("tsk_1", 3), 5));
    nlohmann::json payload = taskPayload("tsk_1", 3);
    payload["title"] = "stale";
    payload["updated_at"] = "2026-04-01T00:00:00Z";
    // Sequence 5 meets the stored 5, so the task keeps its title, but the later update time still
    // reaches the workspace.
    apply(remoteChange("task", "tsk_1", "upsert", payload, 5));
    EXPECT_EQ(column("tasks", "tsk_1", "title"), "Remote task");
    EXPECT_EQ(column("workspaces", "w", "updated_at"), "2026-04-01T00:00:00Z");
}

// Leaving out an optional text or date clears it, because an upsert carries the task as a whole.
// The manual order and the sequence are exceptions: when they are not sent, the stored values
// stay.
TEST_F(StoreRemoteChangeTest, TaskUpsertRewritesOptionalColumnsButKeepsOrderAndSequenceWhenNotSent) {
    nlohmann::json first = taskPayload("tsk_1", 1);
    first.update({{"description", "keep?"}, {"manual_order", 3.0}, {"due_at", "2026-03-09"}});
    apply(remoteChange("task", "tsk_1", "upsert", first, 4));
    // Sets by hand two columns an upsert must not rewrite: the reminder flag, and a creation time
    // unlike the one in the payload.
    db.run("update tasks set reminder_enabled = 1, created_at = 'original' where id = 'tsk_1';");

    // Carries no sequence, so it is judged by revision, 2 against 1, and the stored sequence 4 has
    // to stay.
    apply(remoteChange("task", "tsk_1", "upsert", taskPayload("tsk_1", 2)));
    auto row = rowOf(db, "tasks", "tsk_1");
    EXPECT_EQ(row["description"], nullptr);
    EXPECT_EQ(row["due_at"], nullptr);
    EXPECT_EQ(row["manual_order"], 3.0);
    EXPECT_EQ(row["server_seq"], 4);
    EXPECT_EQ(row["revision"], 2);
    EXPECT_EQ(row["reminder_enabled"], 1);
    EXPECT_EQ(row["created_at"], "original");

    nlohmann::json textOrder = taskPayload("tsk_1", 3);
    // A manual order that is sent but is not a number clears the stored 3.0, unlike one that is
    // left out. A description of the wrong type is likewise stored as null, not refused as a
    // source or a time would be.
    textOrder["manual_order"] = "1.5";
    textOrder["description"] = 7;
    apply(remoteChange("task", "tsk_1", "upsert", textOrder, 9));
    row = rowOf(db, "tasks", "tsk_1");
    EXPECT_EQ(row["manual_order"], nullptr);
    EXPECT_EQ(row["description"], nullptr);
    EXPECT_EQ(row["server_seq"], 9);
}

TEST_F(StoreRemoteChangeTest, NoteUpsertKeepsCreationExternalIdAndSequence) {
    apply(remoteChange("note", "nte_1", "upsert", notePayload("nte_1", 1), 6));
    // Gives both columns values no payload here contains, so the later check can tell kept from
    // written again.
    db.run("update notes set external_id = 'kept', created_via = 'device' where id = 'nte_1';");
    nlohmann::json second = notePayload("nte_1", 2);
    // A missing body becomes empty text; the old body is not kept. The creation time changed
    // below, by contrast, must have no effect on a note already held.
    second.erase("body_markdown");
    second["created_at"] = "2030-01-01T00:00:00Z";
    second["source"] = "obsidian";
    apply(remoteChange("note", "nte_1", "upsert", second));
    auto row = rowOf(db, "notes", "nte_1");
    EXPECT_EQ(row["body_markdown"], "");
    EXPECT_EQ(row["created_at"], "2026-03-01T08:00:00Z");
    EXPECT_EQ(row["external_id"], "kept");
    EXPECT_EQ(row["created_via"], "device");
    EXPECT_EQ(row["source"], "obsidian");
    EXPECT_EQ(row["server_seq"], 6);
    EXPECT_EQ(row["revision"], 2);
}

TEST_F(StoreRemoteChangeTest, DeleteSoftDeletesAHeldRowAndLeavesNoTombstoneOtherwise) {
    nlohmann::json before = test::storeSnapshot(db);
    apply(remoteChange("task", "tsk_never", "delete", taskPayload("tsk_never", 3), 2));
    // Puts the one expected change into the earlier snapshot, so the comparison shows that
    // deleting an unknown task touches the workspace's time and nothing else, leaving no trace of
    // the task.
    before["workspaces"][0]["updated_at"] = "2026-03-01T09:00:00Z";
    EXPECT_EQ(test::storeSnapshot(db), before);

    struct Case {
        const char* type;
        const char* id;
        nlohmann::json extra;
        std::optional<std::int64_t> sequence;
        const char* expectedTime;
    };
    // The first case sends its own deletion time. The second sends null, so the deletion is dated
    // by the payload's updated_at.
    const Case cases[] = {
        {"task", "tsk_a", {{"deleted_at", "2026-03-05T00:00:00Z"}}, 8, "2026-03-05T00:00:00Z"},
        {"note", "nte_a", {{"deleted_at", nullptr}}, std::nullopt, "2026-03-01T09:00:00Z"},
    };
    for (const auto& c : cases) {
        std::string table = std::string(c.type) + "s";
        nlohmann::json payload = std::string(c.type) == "task" ? taskPayload(c.id, 1) : notePayload(c.id, 1);
        apply(remoteChange(c.type, c.id, "upsert", payload, 3));
        // The revision goes from 1 to 2, which is what makes the note's delete fresh, as it has no
        // sequence. The task's delete is judged by sequence 8 against 3.
        payload["revision"] = 2;
        payload.update(c.extra);
        apply(remoteChange(c.type, c.id, "delete", payload, c.sequence));
        auto row = rowOf(db, table, c.id);
        EXPECT_EQ(row["deleted_at"], c.expectedTime) << c.id;
        // A delete writes one time to both columns, so the row's update time moves along with its
        // deletion.
        EXPECT_EQ(row["updated_at"], c.expectedTime) << c.id;
        EXPECT_EQ(row["revision"], 2) << c.id;
        // A delete without a sequence keeps the 3 stored by the upsert; the other one stores its
        // 8.
        EXPECT_EQ(row["server_seq"], c.sequence.value_or(3)) << c.id;

        // A later fresh upsert without deleted_at brings the row back.
        payload.erase("deleted_at");
        payload["revision"] = 3;
        // Sequence 20 is above both 8 and 3, so the same change is fresh for either row.
        apply(remoteChange(c.type, c.id, "upsert", payload, 20));
        EXPECT_EQ(column(table, c.id, "deleted_at"), nullptr) << c.id;
    }
    nlohmann::json noTimes = taskPayload("tsk_b", 1);
    apply(remoteChange("task", "tsk_b", "upsert", noTimes));
    // With neither a deletion time nor an update time in the payload, the clock is the last
    // resort.
    noTimes.erase("updated_at");
    noTimes["revision"] = 2;
    apply(remoteChange("task", "tsk_b", "delete", noTimes));
    EXPECT_TRUE(test::isSystemTime(column("tasks", "tsk_b", "deleted_at")));
}

TEST_F(StoreRemoteChangeTest, InsideAnOuterTransactionTheOuterOwnerDecides) {
    // applyRemote joins the transaction already open and does not commit by itself. Its row is
    // visible inside the block, but the error thrown afterwards by the caller takes it away again.
    EXPECT_ANY_THROW(store.transaction([&] {
        apply(remoteChange("task", "tsk_1", "upsert", taskPayload("tsk_1")));
        EXPECT_EQ(db.int64("select count(*) from tasks;"), 1);
        throw std::runtime_error("outer failure");
    }));
    EXPECT_EQ(db.int64("select count(*) from tasks;"), 0);
}

}  // namespace
