// The calendar and reminders channels through a real bridge over a store
// file: source selection, summaries, the empty-calendar retry, failures and
// the write-back reply; over an in-memory calendar store, and over a folder
// of calendar files as sync tools leave them.
#include "BridgeFixture.h"
#include "CalendarFixtures.h"
#include "app/sources/channels/CalendarChannels.h"
#include "platform/calendar/IcsFolderCalendarStore.h"
#include "platform/calendar/InMemoryCalendarStore.h"
#include "fakes/TestBridgeRoot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace corvelane {
namespace {

using nlohmann::json;
using platform::CalendarEntityKind;
using platform::CalendarInfo;
using platform::CalendarItem;
using platform::InMemoryCalendarStore;

// Drives the sync and write-back channels from message to reply. A test sets the fixture's items,
// access or folder, then send() passes a message to the bridge; the channel works on the calendar
// queue with a store from makeStore(), and the reply arrives once the main queue is pumped.
// Because makeStore() reads the fixture's fields when a provider is made, they must be set before
// send(). Results are checked both in the reply and in the tasks left in the SQLite store.
CalendarItem reminder(const std::string& id) {
    CalendarItem item;
    item.id = id;
    item.calendarId = "list";
    item.kind = CalendarEntityKind::reminder;
    item.title = "Reminder " + id;
    return item;
}

// Runs for one hour, 3600 seconds, from a start 100 seconds before the fixed clock given to the
// channels in SetUp, so the event is under way at the test's "now".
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
        // The lambda holds a plain pointer to the fixture, so no channel work may outlive it;
        // TearDown sees to that.
        addCalendarChannels(*channels,
                            {[this] { return makeStore(); }, [] { return std::int64_t{1767225700}; }, calendarQueue});
        services.mainQueue = queue;
        test::lendTestRoot(services);
        // The services must be complete before the next statement, which hands them to the new
        // bridge.
        services.taskChannels = channels;
        bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(folders.dir().file("bridge.sqlite3")),
                                           "wsp_calendar", services);
    }
    void TearDown() override {
        // Drops only the fixture's own hold on the bridge. Work still ending on the calendar queue
        // may keep it alive a little longer, hence the wait that follows.
        bridge.reset();
        // A channel's work may still be ending on the worker after its reply
        // arrived, holding the bridge and so the channels that own the
        // worker: let it end before the fixture lets go, so the worker is
        // never left to join itself.
        calendarQueue->sync([] {});
        // Comes after the worker has gone quiet, so that anything it posted to the main queue in
        // its last steps is run as well.
        test::drain(*queue);
    }

    // Each provider gets its own store; `emptyFirstEvents` makes the first
    // one hold no events, as a store still loading would.
    std::shared_ptr<platform::CalendarStore> makeStore() {
        // Holds the count before this call, so the first store sees 0 and is the only one that
        // emptyFirstEvents can leave without events.
        const int made = storesMade++;
        // With a folder set, the item lists and the access flag play no part, and last is not
        // updated.
        if (calendarFolder) return std::make_shared<platform::IcsFolderCalendarStore>(*calendarFolder, test::fixedSaveTime);
        std::vector<CalendarItem> items = reminders;
        if (!(emptyFirstEvents && made == 0)) items.insert(items.end(), events.begin(), events.end());
        auto store = std::make_shared<InMemoryCalendarStore>(
            std::vector<CalendarInfo>{{"list", "List", false, true, true},
                                      {"work", "Work", true, false, true},
                                      {"home", "Home", true, false, true}},
            items);
        store->reminderAccess = reminderAccess;
        // Remembers the newest store, so a test can look at the item a write-back changed.
        last = store;
        return store;
    }

    // Clears the view first, so that only the reply to this message is counted and the fixed id
    // "1" can be reused. The loop pumps the main queue until a script arrives, giving up after 200
    // rounds of 50 ms, about ten seconds. With no reply the check fails and an empty reply is
    // returned, so front() is never called on an empty list.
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

    // Passing true brings soft-deleted tasks into the list as well, which the folder test needs to
    // see deletedAt set on a task.
    std::vector<TaskRecord> tasks() {
        return bridge->runOnStore([](BridgeStoreContext& context) { return context.store.listTasks(context.workspaceId, true); });
    }

    // Declared first and so destroyed last: the folder with the database file outlasts the bridge
    // and the queues.
    test::PrivateFolders folders;
    std::shared_ptr<test::ManualMainQueue> queue = std::make_shared<test::ManualMainQueue>();
    std::shared_ptr<test::FakeWebView> view = std::make_shared<test::FakeWebView>();
    BridgeServices services;
    // The test's own calendar worker; it goes after the bridge.
    std::shared_ptr<SerialQueue> calendarQueue = std::make_shared<SerialQueue>(kCalendarQueueLabel);
    std::shared_ptr<ReactNativeBridge> bridge;
    std::vector<CalendarItem> reminders{reminder("r1"), reminder("r2")};
    std::vector<CalendarItem> events;
    bool emptyFirstEvents = false;
    bool reminderAccess = true;
    // Atomic because stores are made during channel work on the calendar queue while the test
    // thread reads the count.
    std::atomic<int> storesMade{0};
    std::shared_ptr<InMemoryCalendarStore> last;
    // When set, every store reads this folder of calendar files.
    std::optional<std::filesystem::path> calendarFolder;
};

TEST_F(CalendarChannels, SelectionTable) {
    struct Row {
        json sources;
        AppleSourceSelection expected;
    };
    // A missing, empty or malformed list selects both sources; a single entry that is not a
    // string, like the 5, makes the list malformed. Unknown names in a proper list are just
    // ignored, so "mail" alone selects neither source, which is not the same as sending no list.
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
    // The arguments sit under "input" here, while other tests send them at the top level; both
    // forms must work.
    auto reply = send({{"input", {{"sources", {"reminders", "calendar", "mail"}}}}});
    ASSERT_EQ(reply.error, std::nullopt);
    EXPECT_EQ(reply.result["supported"], true);
    EXPECT_EQ(reply.result["reminders"], (json{{"source", "apple-reminders"}, {"permission", "full"}, {"fetched", 2},
                                               {"inserted", 2}, {"updated", 0}, {"skipped_soft_deleted", 0},
                                               {"read_only_items", 0}}));
    // All 12 events count as read-only and are imported all the same. The two visible calendars
    // are Work and Home; List, which holds the reminders, is not counted.
    EXPECT_EQ(reply.result["calendar"], (json{{"source", "apple-calendar"}, {"permission", "full"}, {"fetched", 12},
                                              {"inserted", 12}, {"updated", 0}, {"skipped_soft_deleted", 0},
                                              {"read_only_items", 12}, {"visible_calendars", 2}}));
    // 2 reminders and 12 events make 14 tasks, so no item of one source replaced one of the other.
    EXPECT_EQ(tasks().size(), 14u);
}

TEST_F(CalendarChannels, EmptyCalendarIsPulledOnceMoreFromAFreshStore) {
    events = {event("e1"), event("e2")};
    emptyFirstEvents = true;
    auto reply = send({{"sources", {"calendar"}}});
    ASSERT_EQ(reply.error, std::nullopt);
    // A source that was not asked for is left out of the reply, not reported with zeros.
    EXPECT_FALSE(reply.result.contains("reminders"));
    EXPECT_EQ(reply.result["calendar"]["fetched"], 2);
    // The first store had no events, so the second pull had to come from a newly made one. Two in
    // total also shows that the retry is not repeated once events are found.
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
    // Both sources were asked for, yet the readable event was not imported either: a refusal of
    // reminders fails the whole sync and leaves no tasks behind.
    EXPECT_TRUE(tasks().empty());
}

TEST_F(CalendarChannels, WritebackRepliesWithItsResultOrItsText) {
    auto done = send({{"input", {{"source", "apple-reminders"}, {"external_id", "r1"}, {"change", "complete"}}}},
                     "writeback_apple_task");
    ASSERT_EQ(done.error, std::nullopt);
    EXPECT_EQ(done.result, (json{{"ok", true}, {"source", "apple-reminders"}, {"external_id", "r1"},
                                 {"change", "complete"}}));
    // Looks in the store itself, since the reply alone would not prove that the reminder was
    // changed.
    EXPECT_TRUE(last->item("r1")->completed);

    auto refused = send({{"source", "apple-notes"}, {"external_id", "r1"}, {"change", "complete"}},
                        "writeback_apple_task");
    // Failure text has the form of a code, a colon and a message. The unknown source is refused
    // although the id belongs to an existing reminder.
    EXPECT_EQ(refused.error, "unknown-source: 未知 Apple 来源");
}

json counts(int inserted, int updated) { return {{"inserted", inserted}, {"updated", updated}}; }

// Cuts a summary down to the two counts that show writes, so the folder tests need not repeat the
// other fields.
json countsOf(const json& summary) { return {{"inserted", summary["inserted"]}, {"updated", summary["updated"]}}; }

TEST_F(CalendarChannels, FolderSyncCountsChangesAndNamesUnreadableFiles) {
    calendarFolder = folders.dir().path() / "calendars";
    const auto folder = *calendarFolder;
    const std::string second = test::calendarText("BEGIN:VTODO\nUID:r2\nSUMMARY:Second\nEND:VTODO\n");
    test::writeFile(folder / "work.ics",
                    test::calendarText("BEGIN:VEVENT\nUID:e1\nSUMMARY:One\nDTSTART:20260105T090000Z\nEND:VEVENT\n"
                                       "BEGIN:VEVENT\nUID:e2\nSUMMARY:Two\nDTSTART:20260106T090000Z\nEND:VEVENT\n"));
    test::writeFile(folder / "list" / "a.ics", test::calendarText("BEGIN:VTODO\nUID:r1\nSUMMARY:First\nEND:VTODO\n"));
    test::writeFile(folder / "list" / "b.ics", second);

    auto first = send(json::object());
    ASSERT_EQ(first.error, std::nullopt);
    EXPECT_EQ(countsOf(first.result["reminders"]), counts(2, 0));
    EXPECT_EQ(countsOf(first.result["calendar"]), counts(2, 0));
    EXPECT_FALSE(first.result.contains("unreadable_files"));
    // Snapshot by id of the first import. The later steps compare whole records against it, which
    // catches a rewrite even where the visible fields are the same.
    std::map<std::string, TaskRecord> imported;
    for (const auto& task : tasks()) imported[task.id] = task;

    auto again = send(json::object());
    EXPECT_EQ(countsOf(again.result["reminders"]), counts(0, 0));
    EXPECT_EQ(countsOf(again.result["calendar"]), counts(0, 0));
    for (const auto& task : tasks()) EXPECT_EQ(task, imported[task.id]) << "a re-import wrote " << task.id;

    // One list file broken, one event retitled, another gone.
    test::writeFile(folder / "list" / "b.ics", "garbage");
    test::writeFile(folder / "work.ics",
                    test::calendarText("BEGIN:VEVENT\nUID:e1\nSUMMARY:One!\nDTSTART:20260105T090000Z\nEND:VEVENT\n"));
    auto partial = send(json::object());
    ASSERT_EQ(partial.error, std::nullopt);
    // The file is named by its path relative to the calendar folder, and the sync as a whole still
    // succeeds.
    EXPECT_EQ(partial.result["unreadable_files"],
              (json{{{"file", "list/b.ics"}, {"reason", "not an iCalendar file"}}}));
    EXPECT_EQ(countsOf(partial.result["reminders"]), counts(0, 0));
    // The one update is e1's new title. The vanished e2 is neither counted nor deleted, although
    // its own file was readable: while any file is unreadable, a missing item is no proof that it
    // is gone.
    EXPECT_EQ(countsOf(partial.result["calendar"]), counts(0, 1));
    std::map<std::string, TaskRecord> now;
    for (const auto& task : tasks()) now[task.id] = task;
    EXPECT_EQ(now["r2"], imported["r2"]) << "the broken file's task changed";
    EXPECT_EQ(now["e2"], imported["e2"]) << "a partial pull soft-deleted a task";
    EXPECT_EQ(now["e1"].title, "One!");

    // A write-back to another file's item works meanwhile.
    auto saved = send({{"source", "apple-reminders"}, {"external_id", "r1"}, {"change", "complete"}},
                      "writeback_apple_task");
    // This change lands in the folder's files, which is why the next sync reports one updated
    // reminder.
    EXPECT_EQ(saved.error, std::nullopt);

    // Mended, the folder accounts for every task again.
    test::writeFile(folder / "list" / "b.ics", second);
    auto mended = send(json::object());
    EXPECT_FALSE(mended.result.contains("unreadable_files"));
    EXPECT_EQ(countsOf(mended.result["reminders"]), counts(0, 1)) << "r1, completed by the write-back";
    // With every file readable again, absence counts: e2 is now soft-deleted. r2 still equals its
    // first import, so the time its file was broken left no trace on the task.
    for (const auto& task : tasks()) {
        if (task.id == "e2") {
            EXPECT_TRUE(task.deletedAt.has_value());
        } else if (task.id == "r2") {
            EXPECT_EQ(task, imported["r2"]);
        }
    }
}

TEST_F(CalendarChannels, TheSameUidInTwoCalendarsIsImportedOnceAndReimportedWithoutWrites) {
    calendarFolder = folders.dir().path() / "calendars";
    // The two events share a UID but differ in title and day, so taking the other one on a later
    // pull would show up as an update.
    test::writeFile(*calendarFolder / "a.ics",
                    test::calendarText("BEGIN:VEVENT\nUID:dup\nSUMMARY:In a\nDTSTART:20260105T090000Z\nEND:VEVENT\n"));
    test::writeFile(*calendarFolder / "b" / "x.ics",
                    test::calendarText("BEGIN:VEVENT\nUID:dup\nSUMMARY:In b\nDTSTART:20260107T090000Z\nEND:VEVENT\n"));
    auto first = send({{"sources", {"calendar"}}});
    ASSERT_EQ(first.error, std::nullopt);
    // Duplicates are dropped before counting, so fetched is 1 and not 2. The event in a.ics is the
    // one kept, and sourceRef names its calendar, "a".
    EXPECT_EQ(first.result["calendar"]["fetched"], 1);
    EXPECT_EQ(countsOf(first.result["calendar"]), counts(1, 0));
    ASSERT_EQ(tasks().size(), 1u);
    const TaskRecord imported = tasks().front();
    EXPECT_EQ(imported.title, "In a");
    EXPECT_EQ(imported.sourceRef, "a");

    auto again = send({{"sources", {"calendar"}}});
    EXPECT_EQ(countsOf(again.result["calendar"]), counts(0, 0));
    // The choice between the duplicates has to be the same on each pull; otherwise the task would
    // flip between "In a" and "In b" and be written each time.
    EXPECT_EQ(tasks().front(), imported);
}

}  // namespace
}  // namespace corvelane
