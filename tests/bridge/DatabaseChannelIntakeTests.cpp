// The standard database channels behind a bridge made with the default
// services, end to end: message text in, reply script out.
#include "ReadsFixture.h"
#include "fakes/TestBridgeRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace corvelane::test {
namespace {

using nlohmann::json;

// Sends a batch of messages through a real bridge and returns the decoded replies by message id.
// Tests first seed rows through the fixture's gateway, then call exchange and check the replies;
// the second also checks what is left in the store and the attachment folder. The bridge lives
// only inside exchange, while the queue and the view belong to the fixture, so the view's replies
// can still be read once the bridge is gone.
class DatabaseChannelIntakeTest : public ReadsTest {
protected:
    std::map<std::string, DecodedReply> exchange(const std::vector<std::pair<std::string, json>>& messages) {
        BridgeServices services;
        // The test has to hold the main queue itself: work posted there waits until drain runs it.
        services.mainQueue = queue;
        test::lendTestRoot(services);
        // Its own connection: the bridge's store belongs to the database queue.
        auto bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(store->databasePath()),
                                                workspace, services);
        // The position in the list becomes the message id, so one channel can be sent several
        // times and each reply still finds its message.
        for (std::size_t i = 0; i < messages.size(); ++i) {
            bridge->receive(message(std::to_string(i), messages[i].first, messages[i].second), view);
        }
        drain(*queue);
        // The bridge goes before the replies are read, and the second drain runs whatever its
        // teardown leaves on the main queue.
        bridge.reset();
        drain(*queue);
        std::map<std::string, DecodedReply> byId;
        // Keying by id makes the order in which replies arrive irrelevant.
        for (const auto& reply : decodedReplies(*view)) byId[reply.id] = reply;
        return byId;
    }

    // Shared, because the bridge's services hold the queue too. GoogleTest builds a new fixture
    // for each test, so queue and view start empty.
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
    // The first message has no input at all, and the refusal names the field that was needed.
    EXPECT_EQ(replies["0"].error, "invalidField(\"note_id\")");
    EXPECT_EQ(replies["1"].result["body_markdown"], "Body");
    EXPECT_TRUE(replies["1"].result["body_json"].is_null());
    // Stops the test here if the list is not one row long, because the next line indexes its first
    // element.
    ASSERT_EQ(replies["2"].result.size(), 1u);
    EXPECT_EQ(replies["2"].result[0]["title"], "Call");
    // Channel names are matched with their case: the same name in lower case, message 2, gave
    // rows. The page gets the full error description with the name as it was sent.
    EXPECT_EQ(replies["3"].error,
              R"(Error Domain=CorvelaneReactBridge Code=1 "Unsupported native channel: LIST_DATABASE_TASKS" )"
              R"(UserInfo={NSLocalizedDescription=Unsupported native channel: LIST_DATABASE_TASKS})");
    EXPECT_EQ(replies["4"].error, "invalidField(\"old_name\")");
}

// The write channels' refusals of bad page input: each one error reply with a
// null result, the error's text form as the page reads it.
TEST_F(DatabaseChannelIntakeTest, WriteRefusalsAreOneErrorReplyEach) {
    // A real task, so the quadrant case can fail only on "q5" and not on its task id.
    const std::string task = gateway->createTask("T", workspace, "local").id;
    struct Case {
        const char* channel;
        json input;
        const char* error;  // empty: a result, no error
    };
    // A blank title is refused like a missing one, and an unknown id like an absent one. The
    // attachment cases fail one step at a time: no data: prefix, a space inside the encoded data,
    // a file name ending in "..", then an owner that does not exist. Broken filter text is sent as
    // "filters" but reported as filters_json.
    const std::vector<Case> cases = {
        {"create_database_task", json::object(), "invalidTaskTitle"},
        {"create_database_task", {{"title", " "}}, "invalidTaskTitle"},
        {"update_database_task", {{"id", "tsk_none"}, {"title", "B"}}, "invalidField(\"id\")"},
        {"archive_database_task", {{"id", "tsk_none"}}, "invalidField(\"id\")"},
        {"restore_database_task", json::object(), "invalidField(\"id\")"},
        {"save_note_image_attachment", {{"data_url", "UE5HDQo="}}, "invalidField(\"data_url\")"},
        {"save_note_image_attachment", {{"data_url", "data:,UE5H DQo="}}, "invalidField(\"data_url\")"},
        {"save_note_image_attachment", {{"data_url", "data:,QQ=="}, {"file_name", "a/.."}},
         "invalidField(\"file_name\")"},
        {"save_note_image_attachment", {{"data_url", "data:,QQ=="}, {"owner_id", "nte_none"}},
         "invalidField(\"owner_id\")"},
        {"remove_database_entity_tag", {{"id", "etg_none"}}, "invalidField(\"id\")"},
        {"set_database_task_quadrant", {{"task_id", task}, {"quadrant", "q5"}}, "invalidField(\"quadrant\")"},
        {"create_database_smart_list", {{"name", "L"}, {"filters", "[1"}}, "invalidField(\"filters_json\")"},
        {"archive_database_smart_list", {{"id", "sml_none"}}, "invalidField(\"id\")"},
        {"update_database_tasks", json::object(), ""},
    };
    std::vector<std::pair<std::string, json>> messages;
    // The fields go under "input", and messages keep the order of the cases, so reply i belongs to
    // case i.
    for (const auto& row : cases) messages.emplace_back(row.channel, json{{"input", row.input}});
    auto replies = exchange(messages);
    ASSERT_EQ(replies.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& reply = replies[std::to_string(i)];
        const std::string context = std::string(cases[i].channel) + " " + cases[i].input.dump();
        // An empty error text marks the case that succeeds: a bulk update with nothing in it
        // answers with an empty array, not a refusal.
        if (*cases[i].error == '\0') {
            EXPECT_FALSE(reply.error.has_value()) << context;
            EXPECT_EQ(reply.result, json::array()) << context;
            continue;
        }
        EXPECT_EQ(reply.error, cases[i].error) << context;
        EXPECT_TRUE(reply.result.is_null()) << context;
    }
    // Only the task made at the start is there, so neither refused create left a row behind.
    EXPECT_EQ(store->listTasks(workspace, true).size(), 1u);
    // Only the refused owner got as far as the folder, and its file is gone again.
    EXPECT_TRUE(std::filesystem::is_empty(folders.data() / "Corvelane Attachments"));
}

}  // namespace
}  // namespace corvelane::test
