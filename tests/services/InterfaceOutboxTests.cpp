/*
 * Covers the sync outbox as the interface uses it: building a batch of pending rows, marking rows
 * with a result, retrying failures, applying remote changes with their cursor, and listing runs.
 * Rows are inserted directly, the service is called, and status is read back from the table. Two
 * workspaces, 'w' and 'other', are present throughout so that a call reaching beyond its own
 * workspace would be noticed.
 */
#include "core/services/InterfaceOutbox.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace corvelane;
using nlohmann::json;

namespace {

class InterfaceOutboxTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);

    void SetUp() override {
        db.execute("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't'), "
                   "('other', 'O', 't', 't');");
    }
    void addRow(const std::string& id, const std::string& payload, const std::string& status = "pending",
                const std::string& workspace = "w") {
        // The last digit of created_at is the number of rows already in the table, modulo 10. The
        // first ten rows of a test therefore get rising times, and an eleventh would start again
        // at second 0.
        db.run("insert into sync_outbox (id, workspace_id, entity_type, entity_id, operation, payload_json, status, "
               "created_at) values (?, ?, 'task', 'tsk_1', 'update', ?, ?, ?);",
               {id, workspace, payload, status, "2024-01-01T00:00:0" + std::to_string(db.int64("select count(*) from sync_outbox;") % 10) + "Z"});
    }
    std::string status(const std::string& id) {
        auto s = db.prepare("select status from sync_outbox where id = ?;", {id});
        // An id without a row gives an empty string, so a comparison with a real status fails
        // instead of throwing.
        return s.step() ? s.text(0) : "";
    }
};

TEST_F(InterfaceOutboxTest, BatchSkipsPayloadsThatAreNotDocumentsAndLeavesThemPending) {
    addRow("a", R"({"title":"x"})");
    addRow("b", "not json");
    addRow("c", "42");
    addRow("d", R"("text")");
    addRow("e", "[1,2]");
    addRow("f", R"({"title":"pushed"})", "pushed");
    auto batch = buildReactPendingSyncBatch(store, "w", 100, SystemClock());
    EXPECT_EQ(batch["protocol_version"], 1);
    // Objects and arrays count as documents, so 'a' and 'e' go in. 'b' does not parse, 'c' and 'd'
    // are a bare number and string, and 'f' is already pushed.
    EXPECT_EQ(batch["item_count"], 2);
    ASSERT_EQ(batch["items"].size(), 2u);
    EXPECT_EQ(batch["items"][0]["outbox_id"], "a");
    EXPECT_EQ(batch["items"][0]["payload"]["title"], "x");
    EXPECT_EQ(batch["items"][1]["outbox_id"], "e");
    for (const char* id : {"b", "c", "d"}) EXPECT_EQ(status(id), "pending") << id;

    // A limit of 0 is raised to 1.
    EXPECT_EQ(buildReactPendingSyncBatch(store, "w", 0, SystemClock())["items"].size(), 1u);
    EXPECT_EQ(buildReactPendingSyncBatch(store, "other", 100, SystemClock())["item_count"], 0);
}

TEST_F(InterfaceOutboxTest, MarkingCountsOnlyRowsThatChanged) {
    addRow("a", "{}");
    addRow("b", "{}");
    addRow("done", "{}", "pushed");
    addRow("foreign", "{}", "pending", "other");
    auto reply = markReactSyncOutbox(store, {"a", "done", "foreign", "missing"}, "w", "pushed", std::nullopt, SystemClock());
    // One of the four ids changes: 'done' is already pushed, 'foreign' belongs to another
    // workspace and 'missing' has no row.
    EXPECT_EQ(reply["updated"], 1);
    EXPECT_EQ(status("a"), "pushed");
    EXPECT_EQ(status("foreign"), "pending");

    EXPECT_EQ(markReactSyncOutbox(store, {"b", "done"}, "w", "failed", std::nullopt, SystemClock())["updated"], 1);
    EXPECT_EQ(status("done"), "pushed") << "a pushed row is never marked failed";
    // No message was passed with the failure, so a default text is stored.
    EXPECT_EQ(db.int64("select count(*) from sync_outbox where id = 'b' and error_message = '同步失败';"), 1);
    EXPECT_EQ(markReactSyncOutbox(store, {}, "w", "pushed", std::nullopt, SystemClock())["updated"], 0);

    // Status names are matched with their case, and the refused call leaves 'b' as it was.
    EXPECT_THROW(markReactSyncOutbox(store, {"b"}, "w", "Pushed", std::nullopt, SystemClock()), SQLiteTaskStoreError);
    EXPECT_EQ(status("b"), "failed");

    // 'b' may go back from failed to pending, but 'a' stays pushed, so the count is 1.
    EXPECT_EQ(markReactSyncOutbox(store, {"b", "a"}, "w", "pending", std::nullopt, SystemClock())["updated"], 1);
    EXPECT_EQ(status("b"), "pending");
    EXPECT_EQ(status("a"), "pushed");
}

TEST_F(InterfaceOutboxTest, RetryAllLeavesOtherWorkspacesAlone) {
    addRow("a", "{}", "failed");
    addRow("b", "{}", "failed");
    addRow("x", "{}", "failed", "other");
    // An empty id list means every failed row of the workspace here, whereas markReactSyncOutbox
    // above takes it as no rows.
    EXPECT_EQ(retryReactOutbox(store, {}, "w"), 2);
    EXPECT_EQ(status("a"), "pending");
    EXPECT_EQ(status("x"), "failed");
}

TEST_F(InterfaceOutboxTest, CursorMovesPastChangesRefusedForTheirContent) {
    // A reply without a changes list, or with a change that holds nothing but its entity_type,
    // makes the whole call throw. The first case also shows that the cursor it brought is not
    // stored.
    EXPECT_ANY_THROW(applyReactRemoteChanges(store, {{"remote_cursor", "c1"}}, "w"));
    EXPECT_EQ(store.syncCursor("w"), std::nullopt);
    EXPECT_ANY_THROW(applyReactRemoteChanges(store, {{"changes", json::array({{{"entity_type", "task"}}})}}, "w"));

    auto empty = applyReactRemoteChanges(store, {{"changes", json::array()}, {"remote_cursor", "c1"}}, "w");
    EXPECT_EQ(empty["applied"], 0);
    EXPECT_EQ(empty["failed"], 0);
    EXPECT_EQ(empty["cursor_updated"], true);
    EXPECT_FALSE(empty.contains("last_error"));
    EXPECT_EQ(store.syncCursor("w"), std::optional<std::string>("c1"));

    // A cursor that is not a string is ignored rather than refused.
    EXPECT_EQ(applyReactRemoteChanges(store, {{"changes", json::array()}, {"remote_cursor", 5}}, "w")["cursor_updated"],
              false);

    // Complete in shape but with an unknown operation, so it fails as a single change: both copies
    // are counted, and the call goes on to store the cursor.
    json bad = {{"entity_type", "task"}, {"entity_id", "x"}, {"operation", "rename"}, {"payload", json::object()}};
    auto reply = applyReactRemoteChanges(store, {{"changes", json::array({bad, bad})}, {"remote_cursor", "c2"}}, "w");
    EXPECT_EQ(reply["failed"], 2);
    EXPECT_EQ(reply["cursor_updated"], true);
    EXPECT_EQ(reply["last_error"], "sqlite(\"Malformed sync change.\")");
    EXPECT_EQ(store.syncCursor("w"), std::optional<std::string>("c2"))
        << "a change refused for its content must not wedge the cursor";

    auto cursorRows = reactSyncCursor(store, "w");
    ASSERT_EQ(cursorRows.size(), 1u);
    EXPECT_EQ(cursorRows[0]["cursor"], "c2");
    // A workspace without a stored cursor still yields a row, with a null cursor.
    EXPECT_TRUE(reactSyncCursor(store, "nobody")[0]["cursor"].is_null());
}

TEST_F(InterfaceOutboxTest, SyncRunsOfEveryWorkspaceNewestFirst) {
    // Runs alternate between the two workspaces. Runs 100 and 101 finished latest, at the same
    // time, so the expected order of 101 before 100 shows ties going by id descending. The list
    // stops at 50 of the 55.
    for (int i = 0; i < 55; ++i) {
        db.run("insert into sync_runs (id, workspace_id, action, status, started_at, finished_at) values "
               "(?, ?, 'push', 'ok', 't', ?);",
               {"run" + std::to_string(100 + i), i % 2 ? "w" : "other", i < 2 ? "2025" : "2024"});
    }
    auto runs = listReactSyncRuns(store);
    ASSERT_EQ(runs.size(), 50u);
    EXPECT_EQ(runs[0]["id"], "run101");
    EXPECT_EQ(runs[1]["id"], "run100");
    EXPECT_TRUE(runs[0]["remote_cursor"].is_null());
    EXPECT_EQ(listReactSyncOutbox(store, "w").size(), 0u);
}

}  // namespace
