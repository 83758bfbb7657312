// The standard database channels behind a bridge made with the default
// services, end to end: message text in, reply script out.
#include "ReadsFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace corvelane::test {
namespace {

using nlohmann::json;

class DatabaseChannelIntakeTest : public ReadsTest {
protected:
    std::map<std::string, DecodedReply> exchange(const std::vector<std::pair<std::string, json>>& messages) {
        BridgeServices services;
        services.mainQueue = queue;
        // Its own connection: the bridge's store belongs to the database queue.
        auto bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(store->databasePath()),
                                                workspace, services);
        for (std::size_t i = 0; i < messages.size(); ++i) {
            bridge->receive(message(std::to_string(i), messages[i].first, messages[i].second), view);
        }
        drain(*queue);
        bridge.reset();
        drain(*queue);
        std::map<std::string, DecodedReply> byId;
        for (const auto& reply : decodedReplies(*view)) byId[reply.id] = reply;
        return byId;
    }

    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<FakeWebView> view = std::make_shared<FakeWebView>();
};

TEST_F(DatabaseChannelIntakeTest, RepliesCarryRowsOrTheErrorText) {
    auto note = gateway->createNote("Plan", "Body", workspace, false, false);
    gateway->createTask("Call", workspace, "local");
    auto replies = exchange({
        {"load_note_body", json::object()},
        {"load_note_body", {{"input", {{"note_id", note.id}}}}},
        {"list_database_tasks", json::object()},
        {"LIST_DATABASE_TASKS", json::object()},
        {"rename_database_tag", {{"old_name", "nowhere"}, {"new_name", "x"}}},
    });
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_TRUE(replies["0"].result.is_null());
    EXPECT_EQ(replies["0"].error, "invalidField(\"note_id\")");
    EXPECT_EQ(replies["1"].result["body_markdown"], "Body");
    EXPECT_TRUE(replies["1"].result["body_json"].is_null());
    ASSERT_EQ(replies["2"].result.size(), 1u);
    EXPECT_EQ(replies["2"].result[0]["title"], "Call");
    EXPECT_EQ(replies["3"].error,
              R"(Error Domain=CorvelaneReactBridge Code=1 "Unsupported native channel: LIST_DATABASE_TASKS" )"
              R"(UserInfo={NSLocalizedDescription=Unsupported native channel: LIST_DATABASE_TASKS})");
    EXPECT_EQ(replies["4"].error, "invalidField(\"old_name\")");
}

}  // namespace
}  // namespace corvelane::test
