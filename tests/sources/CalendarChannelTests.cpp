// The calendar and reminders channels through a real bridge over a store
// file: source selection, summaries, the empty-calendar retry, failures and
// the write-back reply.
#include "BridgeFixture.h"
#include "app/sources/channels/CalendarChannels.h"
#include "platform/calendar/InMemoryCalendarStore.h"

#include <gtest/gtest.h>

#include <atomic>

namespace corvelane {
namespace {

using nlohmann::json;
using platform::CalendarEntityKind;
using platform::CalendarInfo;
using platform::CalendarItem;
using platform::InMemoryCalendarStore;

CalendarItem reminder(const std::string& id) {
    CalendarItem item;
    item.id = id;
    item.calendarId = "list";
    item.kind = CalendarEntityKind::reminder;
    item.title = "Reminder " + id;
    return item;
}

CalendarItem event(const std::string& id) {
    CalendarItem item;
    item.id = id;
    item.calendarId = "work";
    item.kind = CalendarEntityKind::event;
    item.title = "Event " + id;
    item.start = 1767225600;
    item.end = 1767229200;
    return item;
}

class CalendarChannels : public ::testing::Test {
protected:
    void SetUp() override {
        auto channels = std::make_shared<TaskChannels>();
        addCalendarChannels(*channels, {[this] { return makeStore(); }, [] { return std::int64_t{1767225700}; }});
        services.mainQueue = queue;
        services.taskChannels = channels;
        bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(folders.dir().file("bridge.sqlite3")),
                                           "wsp_calendar", services);
    }
    void TearDown() override {
        bridge.reset();
        test::drain(*queue);
    }

    // Each provider gets its own store; `emptyFirstEvents` makes the first
    // one hold no events, as a store still loading would.
    std::shared_ptr<platform::CalendarStore> makeStore() {
        const int made = storesMade++;
        std::vector<CalendarItem> items = reminders;
        if (!(emptyFirstEvents && made == 0)) items.insert(items.end(), events.begin(), events.end());
        auto store = std::make_shared<InMemoryCalendarStore>(
            std::vector<CalendarInfo>{{"list", "List", false, true, true},
                                      {"work", "Work", true, false, true},
                                      {"home", "Home", true, false, true}},
            items);
        store->reminderAccess = reminderAccess;
        last = store;
        return store;
    }

    test::DecodedReply send(const json& payload, const std::string& channel = "sync_apple_sources") {
        view->clear();
        bridge->receive(test::message("1", channel, payload), view);
        for (int round = 0; round < 200 && view->scripts().empty(); ++round) {
            queue->waitAndPump(std::chrono::milliseconds(50));
        }
        auto replies = test::decodedReplies(*view);
        EXPECT_EQ(replies.size(), 1u);
        return replies.empty() ? test::DecodedReply{} : replies.front();
    }

    std::vector<TaskRecord> tasks() {
        return bridge->runOnStore([](BridgeStoreContext& context) { return context.store.listTasks(context.workspaceId, true); });
    }

    test::PrivateFolders folders;
    std::shared_ptr<test::ManualMainQueue> queue = std::make_shared<test::ManualMainQueue>();
    std::shared_ptr<test::FakeWebView> view = std::make_shared<test::FakeWebView>();
    BridgeServices services;
    std::shared_ptr<ReactNativeBridge> bridge;
    std::vector<CalendarItem> reminders{reminder("r1"), reminder("r2")};
    std::vector<CalendarItem> events;
    bool emptyFirstEvents = false;
    bool reminderAccess = true;
    std::atomic<int> storesMade{0};
    std::shared_ptr<InMemoryCalendarStore> last;
};

TEST_F(CalendarChannels, SelectionTable) {
    struct Row {
        json sources;
        AppleSourceSelection expected;
    };
    const std::vector<Row> rows = {
        {json::object(), {true, true}},
        {{{"sources", json::array()}}, {true, true}},
        {{{"sources", {"calendar"}}}, {false, true}},
        {{{"sources", {"reminders", "calendar", "mail"}}}, {true, true}},
        {{{"sources", {"mail"}}}, {false, false}},
        {{{"sources", {"reminders", 5}}}, {true, true}},
        {{{"sources", "reminders"}}, {true, true}},
    };
    for (const auto& row : rows) EXPECT_EQ(appleSourceSelection(row.sources), row.expected) << row.sources.dump();
}

TEST_F(CalendarChannels, BothSourcesImportAndSummarise) {
    for (int i = 0; i < 12; ++i) events.push_back(event("e" + std::to_string(i)));
    auto reply = send({{"input", {{"sources", {"reminders", "calendar", "mail"}}}}});
    ASSERT_EQ(reply.error, std::nullopt);
    EXPECT_EQ(reply.result["supported"], true);
    EXPECT_EQ(reply.result["reminders"], (json{{"source", "apple-reminders"}, {"permission", "full"}, {"fetched", 2},
                                               {"inserted", 2}, {"updated", 0}, {"skipped_soft_deleted", 0},
                                               {"read_only_items", 0}}));
    EXPECT_EQ(reply.result["calendar"], (json{{"source", "apple-calendar"}, {"permission", "full"}, {"fetched", 12},
                                              {"inserted", 12}, {"updated", 0}, {"skipped_soft_deleted", 0},
                                              {"read_only_items", 12}, {"visible_calendars", 2}}));
    EXPECT_EQ(tasks().size(), 14u);
}

TEST_F(CalendarChannels, EmptyCalendarIsPulledOnceMoreFromAFreshStore) {
    events = {event("e1"), event("e2")};
    emptyFirstEvents = true;
    auto reply = send({{"sources", {"calendar"}}});
    ASSERT_EQ(reply.error, std::nullopt);
    EXPECT_FALSE(reply.result.contains("reminders"));
    EXPECT_EQ(reply.result["calendar"]["fetched"], 2);
    EXPECT_EQ(storesMade, 2);

    auto none = send({{"sources", {"mail"}}});
    EXPECT_EQ(none.result, (json{{"supported", true}}));
}

TEST_F(CalendarChannels, RefusedRemindersFailBeforeTheCalendar) {
    events = {event("e1")};
    reminderAccess = false;
    auto reply = send(json::object());
    EXPECT_EQ(reply.error, "accessDenied(Corvelane.AppleSourceKind.reminders)");
    EXPECT_TRUE(reply.result.is_null());
    EXPECT_TRUE(tasks().empty());
}

TEST_F(CalendarChannels, WritebackRepliesWithItsResultOrItsText) {
    auto done = send({{"input", {{"source", "apple-reminders"}, {"external_id", "r1"}, {"change", "complete"}}}},
                     "writeback_apple_task");
    ASSERT_EQ(done.error, std::nullopt);
    EXPECT_EQ(done.result, (json{{"ok", true}, {"source", "apple-reminders"}, {"external_id", "r1"},
                                 {"change", "complete"}}));
    EXPECT_TRUE(last->item("r1")->completed);

    auto refused = send({{"source", "apple-notes"}, {"external_id", "r1"}, {"change", "complete"}},
                        "writeback_apple_task");
    EXPECT_EQ(refused.error, "unknown-source: 未知 Apple 来源");
}

}  // namespace
}  // namespace corvelane
