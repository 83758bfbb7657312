// The message intake: which messages run, where, with which payload, and the
// one reply each well-formed message gets (inline or after the hop back).
#include "BridgeFixture.h"

#include "app/bridge/BridgeError.h"
#include "app/bridge/BridgeJSON.h"
#include "core/base/JSONDecodingError.h"
#include "core/base/JSONNesting.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "fakes/TestBridgeRoot.h"

#include <condition_variable>
#include <future>
#include <mutex>

#include <ostream>

namespace corvelane::test {
namespace {

using nlohmann::json;

// One handler run as the fixture's handlers record it. The defaulted comparison covers family,
// channel and payload together, so a message that reached the right handler with the wrong payload
// still fails a test.
struct Call {
    std::string family;  // "database", "main", "task", "event"
    std::string channel;
    json payload;
    bool operator==(const Call&) const = default;
};

// Stores the payload as an optional, so an event without a payload stays distinct from one whose
// payload is JSON null.
class RecordingEventBus final : public AppEventSink {
public:
    void handleWebEvent(const std::string& event, const std::optional<json>& payload,
                        const std::shared_ptr<BridgeWebView>&) override {
        events.push_back({event, payload});
    }
    std::vector<std::pair<std::string, std::optional<json>>> events;
};

// A bridge over a store file of its own, with one handler set for each family that records what it
// was called with. The main queue is moved by hand: a reply that has to hop back to the main
// thread shows up only after a pump or drain, which lets the tests tell it from an inline one.
class BridgeRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto mainChannels = std::make_shared<MainThreadChannels>();
        mainChannels->add("notify", [this](ReactNativeBridge&, const json& payload, const std::shared_ptr<BridgeWebView>&) {
            calls.push_back({"main", "notify", payload});
            return json{{"shown", true}};
        });
        // Throws something that is not derived from std::exception, so a catch of that type alone
        // would let it escape from receive. The NonExceptionIsNamed row expects a reply that names
        // the type.
        mainChannels->add("window:throwsInt", [](ReactNativeBridge&, const json&, const std::shared_ptr<BridgeWebView>&) -> json {
            throw 7;
        });
        auto taskChannels = std::make_shared<TaskChannels>();
        taskChannels->add("fetch_url", [this](ReactNativeBridge&, const json& payload, const std::shared_ptr<BridgeWebView>&,
                                              TaskReply reply) {
            // Written without callsLock, so this depends on task handlers being started from the
            // main queue and not on a thread of their own.
            calls.push_back({"task", "fetch_url", payload});
            reply.succeed(json{{"status", 200}});
        });
        // The reply object is destroyed when the handler returns, and the page must still get an
        // answer. The AbandonedTaskReplyStillAnswers row expects taskEndedWithoutReply for it.
        taskChannels->add("print_preview", [](ReactNativeBridge&, const json&, const std::shared_ptr<BridgeWebView>&,
                                              TaskReply) {
            // Lets go of its reply without answering.
        });
        services.mainQueue = queue;
        test::lendTestRoot(services);
        services.eventBus = eventBus;
        services.mainThreadChannels = mainChannels;
        services.taskChannels = taskChannels;
        // Runs off the main thread, hence the lock around the record. The call is recorded before
        // the channel name picks the outcome, so a channel that throws still appears in
        // databaseCalls. A name not listed here is echoed with its payload, which shows what the
        // intake made of the message.
        services.databaseChannels = [this](BridgeStoreContext&, const std::string& channel, const json& payload) -> json {
            {
                std::lock_guard lock(callsLock);
                databaseCalls.push_back({"database", channel, payload});
            }
            if (channel == "fails_with_store_error") throw SQLiteTaskStoreError::invalidField("note_id");
            if (channel == "returns_null") return nullptr;
            if (channel == "returns_nan") return json{{"value", std::nan("")}};
            // The literal is split because a hex escape takes every hex digit after it: unsplit,
            // the "b" would be read as part of the escape. The text is three bytes, and the middle
            // one is not valid UTF-8.
            if (channel == "returns_bad_text") return json(std::string("a\xff" "b"));
            if (channel == "unknown_name") throw BridgeError::unsupportedChannel(channel);
            return json{{"channel", channel}, {"payload", payload}};
        };
        bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(folders.dir().file("bridge.sqlite3")),
                                           "wsp_test", services);
    }

    // The handlers capture the fixture, and databaseCalls and its lock are declared after the
    // bridge, so they would be destroyed before it. Releasing the bridge and then draining lets
    // leftover work end while those members still exist.
    void TearDown() override {
        bridge.reset();
        drain(*queue);
    }

    // Declared first and so destroyed last: the folder outlives the members that use store files
    // in it.
    PrivateFolders folders;
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<FakeWebView> view = std::make_shared<FakeWebView>();
    std::shared_ptr<RecordingEventBus> eventBus = std::make_shared<RecordingEventBus>();
    // Kept as a member so that a test can copy it, change one entry and make a second bridge that
    // still uses the same queue and recorders.
    BridgeServices services;
    std::shared_ptr<ReactNativeBridge> bridge;
    std::vector<Call> calls;  // main thread only
    // Guards databaseCalls against the database queue's thread. The tests read that list without
    // the lock, which is sound only after a drain has let the queued jobs finish.
    std::mutex callsLock;
    std::vector<Call> databaseCalls;
};

// One message and all that should follow from it. An absent result means that no reply is sent,
// while json(nullptr) means a reply whose result is null, with or without an error text beside it.
struct RoutingCase {
    const char* name;
    std::string messageText;
    std::vector<Call> calls;           // main-thread and task calls, then database calls
    bool answeredInline;               // the reply is there before any pump
    std::optional<json> result;        // absent: no reply at all
    std::optional<std::string> error;  // expected error text (exact)
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const RoutingCase& row, std::ostream* out) { *out << row.name; }

// Builds the expected text with the same BridgeError the bridge uses, so the rows check that the
// error arrives unaltered. The wording itself is pinned as a literal in
// DefaultHandlersAnswerCodeOne.
std::string unsupported(const std::string& name) { return BridgeError::unsupportedChannel(name).describe(); }

// Nested lists as text: a depth of 3 gives "[[[]]]", whose innermost list is empty.
std::string deepArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The path of the list that many levels under the base: "payload.x" with 2 levels gives
// "payload.x[0][0]".
std::string deepPathBelow(const std::string& base, std::size_t levels) {
    std::string path = base;
    for (std::size_t i = 0; i < levels; ++i) path += "[0]";
    return path;
}

std::vector<RoutingCase> routingCases() {
    json echoedEmpty = {{"channel", "list_things"}, {"payload", json::object()}};
    // The payload object is level 2 of the message, its "x" list level 3;
    // the first container beyond the bound lies that many levels below it.
    const std::string deepError =
        JSONDecodingError::nestingTooDeep(deepPathBelow("payload.x", kMaxJSONNesting - 2)).describe();
    // A message is dropped without a reply when it is not a JSON object or lacks a text id or
    // channel. Once both are readable, every fault is answered under that id, even when the id
    // stands after a payload that is nested too deep. A payload that is missing or not an object
    // counts as an empty object and is no fault.
    return {
        {"TooDeepAnsweredInlineByItsId",
         R"({"id":"d","channel":"list_things","payload":{"x":)" + deepArrays(100000) + "}}", {}, true, json(nullptr),
         deepError},
        {"TooDeepIdAfterThePayloadStillRead",
         R"({"channel":"list_things","payload":{"x":)" + deepArrays(kMaxJSONNesting) + R"(},"id":"e"})", {}, true,
         json(nullptr), deepError},
        {"TooDeepWithoutIdDropped", R"({"channel":"list_things","payload":{"x":)" + deepArrays(600) + "}}", {}, false,
         std::nullopt, std::nullopt},
        {"AsDeepAsTheBoundRuns",
         R"({"id":"b","channel":"list_things","payload":{"x":)" + deepArrays(kMaxJSONNesting - 2) + "}}",
         {{"database", "list_things", json{{"x", json::parse(deepArrays(kMaxJSONNesting - 2))}}}}, false,
         json{{"channel", "list_things"}, {"payload", {{"x", json::parse(deepArrays(kMaxJSONNesting - 2))}}}},
         std::nullopt},
        {"NumberBeyondADoubleReadsAsNull", R"({"id":"o","channel":"list_things","payload":{"n":1e999,"m":2}})",
         {{"database", "list_things", json{{"n", nullptr}, {"m", 2}}}}, false,
         json{{"channel", "list_things"}, {"payload", {{"n", nullptr}, {"m", 2}}}}, std::nullopt},
        {"IdNumberDropped", R"({"id":5,"channel":"list_things"})", {}, false, std::nullopt, std::nullopt},
        {"ChannelMissingDropped", R"({"id":"1"})", {}, false, std::nullopt, std::nullopt},
        {"ChannelNotTextDropped", R"({"id":"1","channel":["x"]})", {}, false, std::nullopt, std::nullopt},
        {"NotJSONDropped", R"({"id":"1","channel":"list_things")", {}, false, std::nullopt, std::nullopt},
        {"ArrayBodyDropped", R"(["1","list_things"])", {}, false, std::nullopt, std::nullopt},
        {"PayloadListReadsAsEmpty", R"({"id":"1","channel":"list_things","payload":[1,2]})",
         {{"database", "list_things", json::object()}}, false, json{{"channel", "list_things"}, {"payload", json::object()}},
         std::nullopt},
        {"PayloadMissingReadsAsEmpty", R"({"id":"1","channel":"list_things"})",
         {{"database", "list_things", json::object()}}, false, echoedEmpty, std::nullopt},
        {"UnlistedWindowNameFailsInline", R"({"id":"w","channel":"window:frobnicate"})", {}, true, json(nullptr),
         unsupported("window:frobnicate")},
        {"MainThreadChannelWithoutHandler", R"({"id":"c","channel":"confirm"})", {}, true, json(nullptr),
         unsupported("confirm")},
        {"MainThreadHandlerAnswersInline", R"({"id":"n","channel":"notify","payload":{"title":"hi"}})",
         {{"main", "notify", json{{"title", "hi"}}}}, true, json{{"shown", true}}, std::nullopt},
        {"NonExceptionIsNamed", R"({"id":"t","channel":"window:throwsInt"})", {}, true, json(nullptr),
         std::string("Unknown exception of type int")},
        {"UnknownNameGoesToDatabaseQueue", R"({"id":"u","channel":"unknown_name"})",
         {{"database", "unknown_name", json::object()}}, false, json(nullptr), unsupported("unknown_name")},
        {"StoreErrorInCaseForm", R"({"id":"s","channel":"fails_with_store_error"})",
         {{"database", "fails_with_store_error", json::object()}}, false, json(nullptr),
         std::string(R"(invalidField("note_id"))")},
        {"NullResultPassesNullTwice", R"({"id":"z","channel":"returns_null"})",
         {{"database", "returns_null", json::object()}}, false, json(nullptr), std::nullopt},
        {"NonFiniteResultBecomesNull", R"({"id":"f","channel":"returns_nan"})",
         {{"database", "returns_nan", json::object()}}, false, json{{"value", nullptr}}, std::nullopt},
        {"IllFormedResultTextRepaired", R"({"id":"b","channel":"returns_bad_text"})",
         {{"database", "returns_bad_text", json::object()}}, false, json("a\xEF\xBF\xBD" "b"), std::nullopt},
        {"QuoteInIdKept", R"({"id":"a\"b","channel":"returns_null"})", {{"database", "returns_null", json::object()}},
         false, json(nullptr), std::nullopt},
        {"TaskChannelWithHandler", R"({"id":"k","channel":"fetch_url","payload":{"url":"x"}})",
         {{"task", "fetch_url", json{{"url", "x"}}}}, false, json{{"status", 200}}, std::nullopt},
        {"TaskChannelWithoutHandler", R"({"id":"a","channel":"sync_apple_sources"})", {}, false, json(nullptr),
         unsupported("sync_apple_sources")},
        {"AbandonedTaskReplyStillAnswers", R"({"id":"p","channel":"print_preview"})", {}, false, json(nullptr),
         BridgeError::taskEndedWithoutReply("print_preview").describe()},
        {"IllFormedUTF8Answered", "{\"id\":\"u8\",\"channel\":\"echo\",\"payload\":{\"t\":\"a\xC3\"}}",
         {{"database", "echo", json{{"t", "a\xEF\xBF\xBD"}}}}, false,
         json{{"channel", "echo"}, {"payload", {{"t", "a\xEF\xBF\xBD"}}}}, std::nullopt},
        {"UnpairedSurrogateAnswered", R"({"id":"sg","channel":"echo","payload":{"t":"x\ud800y"}})",
         {{"database", "echo", json{{"t", "x\xEF\xBF\xBDy"}}}}, false,
         json{{"channel", "echo"}, {"payload", {{"t", "x\xEF\xBF\xBDy"}}}}, std::nullopt},
    };
}

// GoogleTest makes a new fixture for each row, so no row sees the calls, scripts or store file of
// another.
class RoutingTable : public BridgeRoutingTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(RoutingTable, RunsAndAnswersAsRouted) {
    const RoutingCase& routing = GetParam();
    bridge->receive(routing.messageText, view);
    // Counted before anything is pumped, which is the only moment when an inline reply can be told
    // from one that came through the main queue.
    std::size_t inlineReplies = view->scripts().size();
    drain(*queue);

    // Joins the two records in a fixed order, main-thread and task calls first, whatever order
    // they ran in. Comparing the whole list also catches a handler that ran when the row expects
    // none.
    std::vector<Call> seen = calls;
    seen.insert(seen.end(), databaseCalls.begin(), databaseCalls.end());
    EXPECT_EQ(seen, routing.calls);
    auto replies = decodedReplies(*view);
    // Tests whether a result is expected at all, not whether it is null: a row with json(nullptr)
    // goes on to the reply checks below.
    if (!routing.result) {
        EXPECT_TRUE(replies.empty());
        return;
    }
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(inlineReplies, routing.answeredInline ? 1u : 0u);
    // The id is read with the bridge's own parser because plain json::parse throws on some rows,
    // such as those with 1e999, a cut-off UTF-8 sequence or an unpaired surrogate.
    EXPECT_EQ(replies[0].id, parseMessageJSON(routing.messageText)->value["id"].get<std::string>());
    EXPECT_EQ(replies[0].result, *routing.result);
    EXPECT_EQ(replies[0].error, routing.error);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Messages, RoutingTable, ::testing::ValuesIn(routingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins the exact script text, which the decoded replies of the table cannot show: a null result
// without an error still passes both arguments, as null and null.
TEST_F(BridgeRoutingTest, NullResultScriptPassesNullAsResultAndError) {
    bridge->receive(message("z", "returns_null"), view);
    drain(*queue);
    ASSERT_EQ(view->scripts().size(), 1u);
    EXPECT_EQ(view->scripts()[0], R"(window.__corvelaneNativeResolve?.("z",null,null);)");
}

TEST_F(BridgeRoutingTest, ForeignPageIsNotServed) {
    for (const char* uri : {"https://example.com/", "corvelane://other/index.html", "corvelane://app", "about:blank"}) {
        auto foreign = std::make_shared<FakeWebView>(uri);
        bridge->receive(message("1", "notify"), foreign);
        bridge->receive(message("2", "list_things"), foreign);
        drain(*queue);
        EXPECT_TRUE(foreign->scripts().empty()) << uri;
    }
    // A message that comes without a view has no page to check and is refused in the same way.
    bridge->receive(message("3", "notify"), nullptr);
    drain(*queue);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(databaseCalls.empty());
}

// A message without a payload gives an empty event name and no payload, while an explicit null is
// handed on as a null value. An event that is not text, here the number 7, also becomes the empty
// name, yet its payload is still delivered.
TEST_F(BridgeRoutingTest, AppEventKeepsAbsentAndNullPayloadsApart) {
    bridge->receive(R"({"id":"e1","channel":"app_event"})", view);
    bridge->receive(R"({"id":"e2","channel":"app_event","payload":{"event":"theme_changed","payload":null}})", view);
    bridge->receive(R"({"id":"e3","channel":"app_event","payload":{"event":7,"payload":{"theme":"dark"}}})", view);
    // All three are answered before anything is pumped.
    auto replies = decodedReplies(*view);
    ASSERT_EQ(replies.size(), 3u);
    for (const auto& reply : replies) {
        EXPECT_EQ(reply.result, json(nullptr));
        EXPECT_EQ(reply.error, std::nullopt);
    }
    ASSERT_EQ(eventBus->events.size(), 3u);
    EXPECT_EQ(eventBus->events[0].first, "");
    EXPECT_FALSE(eventBus->events[0].second.has_value());
    EXPECT_EQ(eventBus->events[1].first, "theme_changed");
    ASSERT_TRUE(eventBus->events[1].second.has_value());
    EXPECT_TRUE(eventBus->events[1].second->is_null());
    EXPECT_EQ(eventBus->events[2].first, "");
    EXPECT_EQ(eventBus->events[2].second, json({{"theme", "dark"}}));
}

// Holds one database job in its handler to show two things: later database jobs wait their turn
// behind it, and a main-thread channel is answered meanwhile. The promises fix the order of
// events, so the test needs no sleeps.
TEST_F(BridgeRoutingTest, DatabaseRepliesKeepOrderAndMainThreadOvertakesABlockedJob) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    auto blockingServices = services;
    // The shared future is captured by value and the promises by reference, so the database jobs
    // must end before this function returns. The drain after the release sees to that.
    blockingServices.databaseChannels = [&, released](BridgeStoreContext&, const std::string& channel,
                                                      const json&) -> json {
        if (channel == "slow") {
            // A promise can be set only once, so just one "slow" message may be sent to this
            // handler.
            started.set_value();
            released.wait();
        }
        return json(channel);
    };
    // Replaces the fixture's bridge, with a store file of its own so that the two bridges share no
    // database.
    bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(folders.dir().file("blocking.sqlite3")),
                                       "wsp_test", blockingServices);
    bridge->receive(message("1", "slow"), view);
    bridge->receive(message("2", "fast"), view);
    // Without this wait the slow job might not have begun when message 3 arrives, and the test
    // would prove nothing about a blocked queue.
    started.get_future().wait();
    bridge->receive(message("3", "notify"), view);
    // Would deliver anything the database queue had already posted, so the single reply found
    // below shows that neither job has answered yet.
    queue->pump();
    {
        auto replies = decodedReplies(*view);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].id, "3");  // answered while the database job still blocks
    }
    release.set_value();
    drain(*queue);
    auto replies = decodedReplies(*view);
    // In order of delivery the replies are 3, 1, 2: the inline one first, then the database ones
    // in the order their messages came.
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[1].id, "1");
    EXPECT_EQ(replies[1].result, json("slow"));
    EXPECT_EQ(replies[2].id, "2");
}

// The owner lets go of the bridge while its database job is running. The job keeps the bridge
// alive until it ends, but the finished result must not reach the page.
TEST_F(BridgeRoutingTest, ReplyOfABridgeReleasedBeforeTheHopIsDropped) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    auto blockingServices = services;
    blockingServices.databaseChannels = [&, released](BridgeStoreContext&, const std::string&, const json&) -> json {
        started.set_value();
        released.wait();
        return json("late");
    };
    bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(folders.dir().file("released.sqlite3")),
                                       "wsp_test", blockingServices);
    // A weak pointer watches the bridge's lifetime without prolonging it. A shared one would keep
    // the bridge alive and the reply would be delivered.
    std::weak_ptr<ReactNativeBridge> weak = bridge;
    bridge->receive(message("1", "slow"), view);
    // The bridge is released only once the job is inside its handler, so this covers a running job
    // and not one still waiting to start.
    started.get_future().wait();
    bridge.reset();
    EXPECT_FALSE(weak.expired());  // the queued work keeps it alive
    release.set_value();
    drain(*queue);
    // After the drain nothing queued may hold the bridge any longer. A reference left over here
    // would be a leak.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(view->scripts().empty());
}

// Receiving a task message only queues its start. When the bridge goes before that start is
// pumped, the handler is skipped and nothing is sent, unlike a database job, which still runs to
// its end.
TEST_F(BridgeRoutingTest, TaskOfABridgeReleasedBeforeItStartsIsNotRun) {
    bridge->receive(message("1", "fetch_url"), view);
    bridge.reset();
    drain(*queue);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(view->scripts().empty());
}

// A late reply goes to the registry's last view when the view that asked has closed, and is
// dropped when that one has closed too. Replies made inline have already been delivered by then.
TEST_F(BridgeRoutingTest, ReplyForAClosedViewGoesToTheRegistryViewOrNowhere) {
    auto registry = std::make_shared<WebViewRegistry>();
    auto registryServices = services;
    registryServices.registry = registry;
    bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(folders.dir().file("registry.sqlite3")),
                                       "wsp_test", registryServices);
    auto current = std::make_shared<FakeWebView>();
    registry->setLastWebView(current);

    bridge->receive(message("1", "list_things"), view);
    bridge->receive(message("2", "notify"), view);
    view->close();  // closes while the first is on the database queue
    drain(*queue);
    auto delivered = decodedReplies(*current);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].id, "1");
    EXPECT_EQ(decodedReplies(*view).size(), 1u);  // the inline reply came before the view closed

    current->close();
    bridge->receive(message("3", "list_things"), view);
    drain(*queue);
    // Both counts stay at 1: message 3 adds no script to either view once both are closed.
    EXPECT_EQ(current->scripts().size(), 1u);
    EXPECT_EQ(view->scripts().size(), 1u);
}

// With no handlers installed, every family refuses with the same code 1 error. The names cover a
// near miss and a wrong case of a standard database channel, the empty name, two main-thread
// channels and two task channels.
TEST_F(BridgeRoutingTest, DefaultHandlersAnswerCodeOne) {
    BridgeServices bare;
    bare.mainQueue = queue;
    test::lendTestRoot(bare);
    bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(folders.dir().file("bare.sqlite3")),
                                       "wsp_test", bare);
    // The default database handler is the standard table: only names outside it are unsupported.
    const std::vector<std::string> names = {"list_database_task", "LIST_DATABASE_TASKS", "", "notify",
                                            "window:hide", "fetch_url", "print_preview"};
    for (std::size_t i = 0; i < names.size(); ++i) bridge->receive(message(std::to_string(i), names[i]), view);
    drain(*queue);
    auto replies = decodedReplies(*view);
    ASSERT_EQ(replies.size(), names.size());
    // Keyed by id because the replies do not arrive in the order sent: the inline ones for
    // "notify" and "window:hide" come before those that need the queue.
    std::map<std::string, std::optional<std::string>> errors;
    for (const auto& reply : replies) {
        EXPECT_TRUE(reply.result.is_null());
        errors[reply.id] = reply.error;
    }
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(errors[std::to_string(i)], unsupported(names[i])) << names[i];
    // The full text is written out here, since comparing against unsupported() alone would not
    // notice a change in the wording.
    EXPECT_EQ(unsupported(""), R"(Error Domain=CorvelaneReactBridge Code=1 "Unsupported native channel: " )"
                               R"(UserInfo={NSLocalizedDescription=Unsupported native channel: })");
}

// A handler is refused with an exception at registration when its name belongs to another family,
// so a mistake shows at once instead of leaving a handler that is never reached. The handlers are
// empty because only the name is under test.
TEST(BridgeRoutingChannels, OnlyRoutableNamesTakeHandlers) {
    MainThreadChannels main;
    EXPECT_THROW(main.add("list_database_tasks", {}), std::invalid_argument);
    EXPECT_THROW(main.add("sync_apple_sources", {}), std::invalid_argument);
    EXPECT_NO_THROW(main.add("window:focus", {}));
    EXPECT_NO_THROW(main.add("save_local_gateway_settings", {}));
    TaskChannels tasks;
    EXPECT_THROW(tasks.add("notify", {}), std::invalid_argument);
    EXPECT_NO_THROW(tasks.add("writeback_apple_task", {}));
}

// Calls the main-thread dispatcher directly, because a message sent through receive would be
// routed to the task channels and never get here. The error must be code 2, distinct from the code
// 1 of an unknown name.
TEST(BridgeRoutingChannels, AppleSourceChannelsReachingTheDispatcherAreCodeTwo) {
    MainThreadChannels main;
    PrivateFolders folders;
    BridgeServices services;
    services.mainQueue = std::make_shared<ManualMainQueue>();
    test::lendTestRoot(services);
    // Needed only because handle takes a bridge by reference; no message is sent through it.
    auto bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(folders.dir().file("a.sqlite3")),
                                            "wsp", services);
    try {
        main.handle(*bridge, "writeback_apple_task", json::object(), nullptr);
        FAIL() << "no error";
    } catch (const BridgeError& error) {
        EXPECT_EQ(error.errorCase(), BridgeError::Case::asyncChannel);
        EXPECT_EQ(error.describe(), R"(Error Domain=CorvelaneReactBridge Code=2 "Async channel must be handled by )"
                                    R"(userContentController" UserInfo={NSLocalizedDescription=Async channel must be )"
                                    R"(handled by userContentController})");
    }
}

}  // namespace
}  // namespace corvelane::test
