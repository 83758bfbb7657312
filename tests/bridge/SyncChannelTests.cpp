// The sync channels through the dispatcher over a real store file: how the
// page's loose keys become the store's arguments (ids, limit, messages, the
// server copy), the replies the bridge builds itself, and the cursor rule
// for remote changes the store refuses.
#include "ReadsFixture.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <gtest/gtest.h>

namespace corvelane::test {
namespace {

using nlohmann::json;

// Drives the sync channels with payloads shaped like the page's and checks the outcome twice, in
// the reply and in the store behind it. The store, gateway and workspace come from ReadsTest.
// Tasks made through the gateway leave pending outbox rows; the mark and retry channels then move
// those rows between pending, pushed and failed, and the helpers here read the result back. The
// remaining tests cover cursors, run records, stale-base resolution and remote changes.
class SyncChannelsTest : public ReadsTest {
protected:
    // Outbox rows of three new tasks, all pending.
    std::vector<std::string> pendingIds() {
        // Each call adds three more tasks and then returns every pending row, so a test calls this
        // once and keeps the ids.
        for (int i = 0; i < 3; ++i) gateway->createTask("T" + std::to_string(i), workspace, "local");
        std::vector<std::string> ids;
        for (const auto& row : call("list_database_sync_outbox")) {
            if (row["status"] == "pending") ids.push_back(row["id"].get<std::string>());
        }
        return ids;
    }
    // A row that is not listed gives "missing" instead of an exception, so a failed expectation
    // prints what went wrong.
    std::string status(const std::string& id) {
        for (const auto& row : call("list_database_sync_outbox")) {
            if (row["id"] == id) return row["status"];
        }
        return "missing";
    }
    std::string errorMessage(const std::string& id) {
        auto statement = StoreConnection::of(*store).prepare("select coalesce(error_message, '<none>') from sync_outbox "
                                                   "where id=?;",
                                                   {id});
        return statement.step() ? statement.text(0) : "missing";
    }
};

TEST_F(SyncChannelsTest, BatchLimitBelowOneBecomesTheDefault) {
    for (int i = 0; i < 120; ++i) gateway->createTask("T" + std::to_string(i), workspace, "local");
    const std::size_t total = call("list_database_sync_outbox").size();
    // The outbox must hold more rows than the default of 100; with fewer, a batch of 100 could not
    // show that the limit did the cutting.
    ASSERT_GE(total, 120u);
    // Zero, a negative number, an absent key and text all end at 100 items, while 20 is used as
    // given.
    struct Case {
        json input;
        std::size_t items;
    } cases[] = {{json{{"limit", 0}}, 100}, {json{{"limit", -5}}, 100}, {json::object(), 100},
                 {json{{"limit", "x"}}, 100}, {json{{"limit", 20}}, 20}};
    for (const auto& c : cases) {
        json batch = call("build_database_pending_sync_batch", {{"input", c.input}});
        EXPECT_EQ(batch["items"].size(), c.items) << c.input;
    }
    EXPECT_EQ(call("list_database_sync_outbox").size(), total) << "building a batch writes nothing";
}

TEST_F(SyncChannelsTest, MarkTakesIdsOnlyFromAList) {
    auto ids = pendingIds();
    ASSERT_EQ(ids.size(), 3u);
    // A bare string is not wrapped into a list. The call still succeeds, with 0 updated, so the
    // count is the page's only sign that nothing was marked.
    json reply = call("mark_database_sync_outbox_pushed", {{"input", {{"ids", ids[0]}}}});
    EXPECT_EQ(reply["updated"], 0);
    for (const auto& id : ids) EXPECT_EQ(status(id), "pending");

    // The same id inside an array marks that one row, and its neighbour stays pending.
    reply = call("mark_database_sync_outbox_pushed", {{"input", {{"ids", json::array({ids[0]})}}}});
    EXPECT_EQ(reply["updated"], 1);
    EXPECT_EQ(status(ids[0]), "pushed");
    EXPECT_EQ(status(ids[1]), "pending");
}

TEST_F(SyncChannelsTest, FailedWithAnEmptyMessageUsesTheStoresDefault) {
    auto ids = pendingIds();
    // Two different rows are used so that the default text and the given text can be compared
    // without one call overwriting the other.
    call("mark_database_sync_outbox_failed", {{"input", {{"ids", json::array({ids[0]})}, {"error_message", ""}}}});
    call("mark_database_sync_outbox_failed", {{"input", {{"ids", json::array({ids[1]})}, {"error_message", "boom"}}}});
    EXPECT_EQ(status(ids[0]), "failed");
    EXPECT_EQ(errorMessage(ids[0]), "同步失败");
    EXPECT_EQ(errorMessage(ids[1]), "boom");
}

TEST_F(SyncChannelsTest, RetryAnswersTheNumberOfIdsGiven) {
    auto ids = pendingIds();
    // The rows have to be failed first, otherwise finding them pending after the retry would prove
    // nothing.
    call("mark_database_sync_outbox_failed", {{"input", {{"ids", json::array({ids[0], ids[1]})}}}});
    json reply = call("retry_database_sync_outbox", {{"input", {{"ids", json::array({ids[0], ids[1], "nothing"})}}}});
    // The count is of ids sent, not rows changed: "nothing" matches no row, yet two real ids plus
    // it give 3.
    EXPECT_EQ(reply["updated"], 3);
    // Twenty characters is the length of a form such as 2025-01-02T03:04:05Z, with no fractional
    // seconds.
    EXPECT_EQ(reply["attempted_at"].get<std::string>().size(), 20u);
    EXPECT_EQ(status(ids[0]), "pending");
    EXPECT_EQ(status(ids[1]), "pending");
}

TEST_F(SyncChannelsTest, CursorListHoldsOneObject) {
    // Before any sync the list still holds one object for the workspace, with nulls in place of
    // the cursor and both times.
    json none = call("list_database_sync_cursors");
    EXPECT_EQ(none, (json::array({{{"workspace_id", workspace},
                                   {"last_pulled_at", nullptr},
                                   {"last_pushed_at", nullptr},
                                   {"remote_cursor", nullptr}}})));
    store->setSyncCursor("c9", workspace);
    EXPECT_EQ(call("list_database_sync_cursors")[0]["remote_cursor"], "c9");
}

TEST_F(SyncChannelsTest, RunOfAnEmptyPayload) {
    // With no input at all the run is still recorded: the two text fields become empty strings,
    // the count 0 and the optional fields null.
    json run = call("record_database_sync_run");
    EXPECT_EQ(run["action"], "");
    EXPECT_EQ(run["status"], "");
    EXPECT_EQ(run["item_count"], 0);
    for (const char* key : {"workspace_id", "remote_cursor", "message", "error_message"}) {
        EXPECT_TRUE(run[key].is_null()) << key;
    }
    EXPECT_EQ(run["started_at"], run["finished_at"]);
    const std::string id = run["id"];
    EXPECT_EQ(id.size(), 36u);
    // Together with the length of 36, which fits a hyphenated UUID, this rules out lowercase hex
    // digits in the id.
    EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos);
    // Given values replace the defaults, and a count sent as the text "7" comes back as the number
    // 7.
    json given = call("record_database_sync_run",
                      {{"input", {{"started_at", "2025-01-02T03:04:05Z"}, {"item_count", "7"}, {"action", "push"}}}});
    EXPECT_EQ(given["started_at"], "2025-01-02T03:04:05Z");
    EXPECT_EQ(given["item_count"], 7);
    EXPECT_EQ(given["action"], "push");
    EXPECT_NE(call("record_database_sync_run")["id"], id);
}

TEST_F(SyncChannelsTest, StaleBaseNeedsAnObjectCopyInThisWorkspace) {
    auto task = gateway->createTask("Local", workspace, "local");
    // The first copy is a JSON string whose text happens to look like an object; it is refused
    // like null and the array, so text is not parsed here.
    for (const json& copy : {json("{}"), json(nullptr), json::array()}) {
        try {
            call("resolve_stale_base_rejection",
                 {{"input", {{"entity_type", "task"}, {"entity_id", task.id}, {"server_copy", copy}}}});
            ADD_FAILURE() << "accepted " << copy;
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, SQLiteTaskStoreError::sqlite("stale_base resolution requires server_copy object."));
        }
    }
    try {
        // The copy is a valid object this time, which leaves the workspace as the reason for the
        // refusal.
        call("resolve_stale_base_rejection", {{"input",
                                               {{"workspace_id", "wsp_other"},
                                                {"entity_type", "task"},
                                                {"entity_id", task.id},
                                                {"server_copy", json::object()}}}});
        ADD_FAILURE() << "another workspace was accepted";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::invalidField("workspace_id"));
    }
    EXPECT_EQ(store->task(task.id, workspace).title, "Local");
    // An empty object is enough to be accepted; the copy's type is what the earlier refusals
    // turned on.
    json ok = call("resolve_stale_base_rejection",
                   {{"input", {{"workspace_id", workspace}, {"entity_type", "task"}, {"entity_id", task.id},
                               {"server_copy", json::object()}}}});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(ok, (json{{"ok", true}}));
}

TEST_F(SyncChannelsTest, RefusedRemoteChangeDoesNotHoldTheCursor) {
    // "rename" is an operation the store refuses as malformed.
    json bad = {{"entity_type", "task"}, {"entity_id", "x"}, {"operation", "rename"}, {"payload", json::object()}};
    json reply = call("apply_database_remote_sync_changes",
                      {{"input", {{"changes", json::array({bad})}, {"remote_cursor", "c2"}}}});
    EXPECT_EQ(reply["failed"], 1);
    EXPECT_EQ(reply["applied"], 0);
    // The refusal is counted in the reply instead of thrown, and the cursor still moves to c2, so
    // one bad change cannot keep the workspace at its old position.
    EXPECT_EQ(reply["cursor_updated"], true);
    EXPECT_EQ(reply["last_error"], "sqlite(\"Malformed sync change.\")");
    EXPECT_EQ(store->syncCursor(workspace), std::optional<std::string>("c2"));
    // Leaving out the changes list is different: the whole call throws and c3 is not stored.
    EXPECT_ANY_THROW(call("apply_database_remote_sync_changes", {{"input", {{"remote_cursor", "c3"}}}}));
    EXPECT_EQ(store->syncCursor(workspace), std::optional<std::string>("c2"));
}

}  // namespace
}  // namespace corvelane::test
