// Write-back of task changes to calendar items: the order of the checks over
// an in-memory store, and round trips through iCalendar files read again by
// libical.
#include "CalendarFixtures.h"
#include "app/sources/calendar/AppleDates.h"
#include "app/sources/calendar/AppleSourceGateway.h"
#include "app/sources/calendar/AppleWriteback.h"
#include "app/sources/calendar/AppleWritebackError.h"
#include "app/sources/calendar/SystemEventKitProvider.h"
#include "platform/calendar/IcsFolderCalendarStore.h"
#include "platform/calendar/InMemoryCalendarStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvelane {
namespace {

using platform::CalendarEntityKind;
using platform::CalendarInfo;
using platform::CalendarItem;
using platform::InMemoryCalendarStore;
using Case = AppleWritebackError::Case;
using nlohmann::json;

// The stores and write-backs run at kNow + 60, so a time stamped by a change can be told from the
// times the items began with.
constexpr std::int64_t kNow = 1767225600;  // 2026-01-01T00:00:00Z

// Builds one item for each outcome: r1 is a reminder that can be changed, e1 an event that can be
// changed, and e2 an event in a calendar whose last flag is false, which makes a change to it fail
// as read-only.
std::shared_ptr<InMemoryCalendarStore> memoryStore() {
    CalendarItem reminder;
    reminder.id = "r1";
    reminder.calendarId = "list";
    reminder.kind = CalendarEntityKind::reminder;
    reminder.title = "Milk";
    reminder.due = kNow;
    CalendarItem event;
    event.id = "e1";
    event.calendarId = "work";
    event.kind = CalendarEntityKind::event;
    event.title = "Standup";
    event.start = kNow;
    event.end = kNow + 900;
    // The copy differs from e1 only in its id and calendar, so a different result for e2 can only
    // come from the calendar.
    CalendarItem locked = event;
    locked.id = "e2";
    locked.calendarId = "holidays";
    return std::make_shared<InMemoryCalendarStore>(
        std::vector<CalendarInfo>{{"list", "List", false, true, true},
                                  {"work", "Work", true, false, true},
                                  {"holidays", "Holidays", true, false, false}},
        std::vector<CalendarItem>{reminder, event, locked});
}

// GoogleTest builds a new fixture for each test, so store_ starts fresh and the flags, titles and
// dates one test changes do not reach the next.
class CalendarWriteback : public ::testing::Test {
protected:
    AppleWritebackSeams seams() {
        // The lambda holds a copy of the shared pointer, so each write-back works on the very
        // store that the test looks into afterwards through store_.
        return {[store = store_] { return store; }, [] { return kNow + 60; }};
    }
    std::optional<Case> failure(const json& input) { return test::writebackFailure(input, seams()); }
    std::shared_ptr<InMemoryCalendarStore> store_ = memoryStore();
};

// Each input fails, and where two checks could fail the expected case shows which one runs first.
// All the rows share one store, so they also rely on no row changing it.
TEST_F(CalendarWriteback, ChecksFailInTheirOrder) {
    struct Row {
        json input;
        std::optional<Case> expected;
    };
    // The first row has an unknown source and no change, and the missing change wins. Sources
    // match by exact case. The id e1 under apple-reminders is found but is of the wrong kind, so
    // it is an invalid change and not a missing item. Completing an event is invalid for e1, yet
    // e2 reports its read-only calendar, so the calendar is checked before the change.
    const std::vector<Row> rows = {
        {{{"source", "nowhere"}, {"external_id", "r1"}}, Case::invalidChange},
        {{{"source", "apple-reminders"}, {"external_id", 7}, {"change", "complete"}}, Case::invalidChange},
        {{{"source", "Apple-Reminders"}, {"external_id", "r1"}, {"change", "complete"}}, Case::unknownSource},
        {{{"source", "apple-reminders"}, {"external_id", "zz"}, {"change", "complete"}}, Case::itemNotFound},
        {{{"source", "apple-reminders"}, {"external_id", "e1"}, {"change", "complete"}}, Case::invalidChange},
        {{{"source", "apple-calendar"}, {"external_id", "e2"}, {"change", "complete"}}, Case::readOnlyCalendar},
        {{{"source", "apple-calendar"}, {"external_id", "e1"}, {"change", "complete"}}, Case::invalidChange},
        {{{"source", "apple-reminders"}, {"external_id", "r1"}, {"change", "archive"}}, Case::invalidChange},
        {{{"source", "apple-reminders"}, {"external_id", "r1"}, {"change", "update_fields"}, {"due_at", "soon"}},
         Case::invalidChange},
    };
    for (const auto& row : rows) EXPECT_EQ(failure(row.input), row.expected) << row.input.dump();
    // A refusal must come before any save, so the count is still zero after all the rows.
    EXPECT_EQ(store_->saveCount, 0);

    // The id zz does not exist, yet the answer is permissionDenied: access is checked before the
    // item is looked up.
    store_->reminderAccess = false;
    EXPECT_EQ(failure({{"source", "apple-reminders"}, {"external_id", "zz"}, {"change", "complete"}}),
              Case::permissionDenied);
    // Access has to be given back first, or the next call would stop at permissionDenied and never
    // reach the failing save.
    store_->reminderAccess = true;
    store_->failSaves = true;
    EXPECT_EQ(failure({{"source", "apple-reminders"}, {"external_id", "r1"}, {"change", "complete"}}),
              Case::saveFailed);
    // The text is part of the contract: a code, a colon and the message, compared whole.
    EXPECT_EQ(AppleWritebackError(Case::readOnlyCalendar).describe(), "read-only-calendar: 日历不可写");
}

// India is five and a half hours ahead of UTC, so a date read as UTC midnight instead of local
// midnight would miss the expected due time by that much.
TEST_F(CalendarWriteback, ReminderAndEventChanges) {
    test::ScopedTimeZone zone("Asia/Kolkata");
    auto result = writebackAppleTask({{"source", "apple-reminders"}, {"external_id", "r1"}, {"change", "complete"}},
                                     seams());
    // The reply is compared as text, so the order of its keys counts too. A plain nlohmann::json
    // sorts keys and would put change first.
    EXPECT_EQ(result.dump(), R"({"ok":true,"source":"apple-reminders","external_id":"r1","change":"complete"})");
    EXPECT_TRUE(store_->item("r1")->completed);
    EXPECT_EQ(store_->item("r1")->completionDate, kNow + 60);

    // A title of blanks is trimmed and stored as an empty title; it is not taken as "no title
    // sent". A due date without a time means the start of that day in the local zone.
    writebackAppleTask({{"source", "apple-reminders"}, {"external_id", "r1"}, {"change", "update_fields"},
                        {"title", "   "}, {"due_at", "2026-05-01"}},
                       seams());
    EXPECT_EQ(store_->item("r1")->title, "");
    EXPECT_EQ(store_->item("r1")->due, test::localTime(2026, 5, 1));
    // An empty due_at removes the due date, while an unreadable one such as "soon" is refused in
    // the order test above.
    writebackAppleTask({{"source", "apple-reminders"}, {"external_id", "r1"}, {"change", "update_fields"},
                        {"due_at", ""}},
                       seams());
    EXPECT_EQ(store_->item("r1")->due, std::nullopt);

    // Events treat dates differently from reminders: an unreadable start_at is passed over and the
    // rest of the change still applies. A due_at sent for an event neither fails the change nor
    // moves its start or end.
    writebackAppleTask({{"source", "apple-calendar"}, {"external_id", "e1"}, {"change", "update_fields"},
                        {"title", " Retro \n"}, {"start_at", "whenever"}, {"end_at", "2026-01-01T01:00:00Z"},
                        {"due_at", "2030-01-01"}},
                       seams());
    auto event = *store_->item("e1");
    EXPECT_EQ(event.title, "Retro");
    EXPECT_EQ(event.start, kNow) << "an unreadable start leaves the start";
    EXPECT_EQ(event.end, kNow + 3600);
}

// The same write-back over real files. The seams build a new store for each call, so every
// write-back reads the folder again and nothing carries over in memory from one to the next.
class CalendarWritebackFiles : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return dir_.path() / "calendars"; }
    AppleWritebackSeams seams() {
        auto where = folder();
        return {[where] {
                    // The store and the write-back each take their own clock. Both give kNow + 60
                    // here, so the stamps the tests look for read 20260101T000100Z.
                    return std::make_shared<platform::IcsFolderCalendarStore>(where, [] { return kNow + 60; });
                },
                [] { return kNow + 60; }};
    }
    // Reads in binary mode so that line ends and bytes compare exactly. A file that cannot be
    // opened gives an empty string, not an error.
    std::string fileText(const std::string& name) {
        std::ifstream stream(folder() / name, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }
    // New York is behind UTC all year, so a local time mistaken for UTC shows up as a shift of
    // four or five hours.
    test::ScopedTimeZone zone_{"America/New_York"};
    test::TempDir dir_;
};

TEST_F(CalendarWritebackFiles, SavesRewriteOneFileAndReadBack) {
    // X-KEEP and the second task are bystanders: the save rewrites this file and must carry both
    // through. SEQUENCE starts at 4 so that its rise can be counted.
    test::writeFile(folder() / "tasks.ics",
                    test::calendarText("BEGIN:VTODO\nUID:t1\nSUMMARY:Milk\nX-KEEP:me\nSEQUENCE:4\nEND:VTODO\n"
                                       "BEGIN:VTODO\nUID:t2\nSUMMARY:Other\nEND:VTODO\n"));
    test::writeFile(folder() / "work.ics",
                    test::calendarText("BEGIN:VEVENT\nUID:weekly\nSUMMARY:Weekly\nDTSTART:20260105T090000Z\n"
                                       "DTEND:20260105T100000Z\nRRULE:FREQ=WEEKLY\nEND:VEVENT\n"));
    // Taken before the reminder changes, to show that saving a task leaves the other file byte for
    // byte as it was.
    const std::string untouched = fileText("work.ics");

    writebackAppleTask({{"source", "apple-reminders"}, {"external_id", "t1"}, {"change", "update_fields"},
                        {"title", "Oat milk"}, {"due_at", "2026-05-01T09:30"}},
                       seams());
    // This call reads the file that the first one saved, so the title and due date set there must
    // survive the completion.
    writebackAppleTask({{"source", "apple-reminders"}, {"external_id", "t1"}, {"change", "complete"}}, seams());
    EXPECT_EQ(fileText("work.ics"), untouched);

    const std::string saved = fileText("tasks.ics");
    // Each save raises the number by one: 4 becomes 5 with the new title and 6 with the
    // completion.
    EXPECT_NE(saved.find("SEQUENCE:6"), std::string::npos) << saved;
    EXPECT_NE(saved.find("LAST-MODIFIED:20260101T000100Z"), std::string::npos);
    // The line end is part of the search text, so a due time written in UTC, with a Z after the
    // seconds, would not match.
    EXPECT_NE(saved.find("DUE:20260501T093000\r\n"), std::string::npos) << "a due date is floating local time";
    EXPECT_NE(saved.find("X-KEEP:me"), std::string::npos);
    EXPECT_NE(saved.find("SUMMARY:Other"), std::string::npos);

    // A new store shows what is really on disk, not what the saving store held in memory.
    platform::IcsFolderCalendarStore reread(folder(), [] { return kNow + 60; });
    auto task = *reread.item("t1");
    EXPECT_EQ(task.title, "Oat milk");
    EXPECT_TRUE(task.completed);
    EXPECT_EQ(task.completionDate, kNow + 60);
    EXPECT_EQ(task.due, test::localTime(2026, 5, 1, 9, 30));

    // Only the first occurrence moves: the series keeps its rule and start.
    writebackAppleTask({{"source", "apple-calendar"}, {"external_id", "weekly"}, {"change", "update_fields"},
                        {"title", "Moved"}, {"start_at", "2026-01-05T11:00:00Z"}},
                       seams());
    const std::string series = fileText("work.ics");
    EXPECT_NE(series.find("RRULE:FREQ=WEEKLY"), std::string::npos);
    // The moved occurrence is tied to the series by its old start, 09:00, and not by the new one,
    // 11:00.
    EXPECT_NE(series.find("RECURRENCE-ID:20260105T090000Z"), std::string::npos) << series;
    // The rule and the changed occurrence now share one UID, and looking that UID up gives the
    // changed occurrence.
    auto occurrence = *reread.item("weekly");
    EXPECT_EQ(occurrence.title, "Moved");
    EXPECT_EQ(appleDateText(*occurrence.start), "2026-01-05T11:00:00Z");
    // Only the fields that were sent change: no end_at came, so the end keeps its 10:00.
    EXPECT_EQ(appleDateText(*occurrence.end), "2026-01-05T10:00:00Z");
}

// The time a save or a completion writes comes from the caller's clock,
// never from one made up below it.
TEST_F(CalendarWritebackFiles, StoresAndWriteBacksNeedTheirClock) {
    // An empty clock is refused when the store is built, not at the first save.
    EXPECT_THROW(platform::IcsFolderCalendarStore(folder(), {}), std::invalid_argument);
    test::writeFile(folder() / "tasks.ics", test::calendarText("BEGIN:VTODO\nUID:t1\nSUMMARY:Milk\nEND:VTODO\n"));
    const json complete = {{"source", "apple-reminders"}, {"external_id", "t1"}, {"change", "complete"}};
    AppleWritebackSeams withoutClock = seams();
    // The store made by these seams still has its clock, so the throw shows that the write-back
    // does not fall back on the store's.
    withoutClock.now = {};
    EXPECT_THROW(writebackAppleTask(complete, withoutClock), std::invalid_argument);
    // The search also matches STATUS:COMPLETED, so neither the status nor the completion time may
    // have been written.
    EXPECT_EQ(fileText("tasks.ics").find("COMPLETED"), std::string::npos) << "nothing is written without a clock";
    // The same input now succeeds, which leaves the missing clock as the only reason for the
    // refusal.
    writebackAppleTask(complete, seams());
    EXPECT_NE(fileText("tasks.ics").find("COMPLETED:20260101T000100Z"), std::string::npos) << fileText("tasks.ics");
}

// Two cases where the iCalendar form and the task's view differ: an all-day end, which the file
// stores as the day after, and a repeating reminder with no start to count occurrences from.
TEST_F(CalendarWritebackFiles, AllDayEndsAndRepeatingRemindersWithoutStart) {
    test::writeFile(folder() / "days.ics",
                    test::calendarText("BEGIN:VEVENT\nUID:trip\nSUMMARY:Trip\nDTSTART;VALUE=DATE:20260301\n"
                                       "DTEND;VALUE=DATE:20260302\nEND:VEVENT\n"
                                       "BEGIN:VTODO\nUID:water\nSUMMARY:Water plants\nRRULE:FREQ=DAILY\nEND:VTODO\n"));
    writebackAppleTask({{"source", "apple-calendar"}, {"external_id", "trip"}, {"change", "update_fields"},
                        {"end_at", "2026-03-03"}},
                       seams());
    // DTEND is exclusive for all-day events: an end_at of 3 March, the last day of the trip, is
    // written as 20260304.
    EXPECT_NE(fileText("days.ics").find("DTEND;VALUE=DATE:20260304"), std::string::npos) << fileText("days.ics");
    SystemEventKitProvider provider([where = folder()] {
        return std::make_shared<platform::IcsFolderCalendarStore>(where, [] { return kNow + 60; });
    });
    auto events = provider.calendarEvents();
    ASSERT_EQ(events.size(), 1u);
    // Reading takes the extra day off again, so the provider gives 3 March at local midnight and a
    // round trip does not lengthen the event.
    EXPECT_EQ(events[0].endAt, appleDateText(test::localTime(2026, 3, 3)));

    // With a rule but no DTSTART there is no dated occurrence to complete, yet the completion must
    // still be saved and read back.
    writebackAppleTask({{"source", "apple-reminders"}, {"external_id", "water"}, {"change", "complete"}}, seams());
    auto reminders = provider.reminders();
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_TRUE(reminders[0].completed);
}

TEST_F(CalendarWritebackFiles, AnotherProgramsEditSinceTheReadIsKept) {
    test::writeFile(folder() / "tasks.ics", test::calendarText("BEGIN:VTODO\nUID:t1\nSUMMARY:Milk\nEND:VTODO\n"));
    platform::IcsFolderCalendarStore store(folder(), [] { return kNow + 60; });
    // The item has to be read before the file is replaced below; that gap between read and save is
    // what the test is about.
    auto item = *store.item("t1");
    const std::string theirs = test::calendarText("BEGIN:VTODO\nUID:t1\nSUMMARY:Their edit\nEND:VTODO\n");
    test::writeFile(folder() / "tasks.ics", theirs);
    item.title = "Mine";
    // The conflict is reported by the return value, not by an exception, and their text stays in
    // the file unchanged.
    EXPECT_FALSE(store.save(item));
    EXPECT_EQ(fileText("tasks.ics"), theirs);

    ::chmod((folder() / "tasks.ics").c_str(), 0444);
    // The write-back opens a new store and so has already read their edit, which means there is no
    // conflict this time. The file is now read-only, and that alone has to come out as saveFailed.
    EXPECT_EQ(test::writebackFailure({{"source", "apple-reminders"}, {"external_id", "t1"}, {"change", "complete"}},
                                     seams()),
              Case::saveFailed);
    EXPECT_EQ(fileText("tasks.ics"), theirs);

    // A file of two calendars: the save changes the first one's item and
    // keeps the second calendar as it was.
    const std::string second = test::calendarText("BEGIN:VTODO\nUID:b\nSUMMARY:B\nEND:VTODO\n");
    test::writeFile(folder() / "two.ics", test::calendarText("BEGIN:VTODO\nUID:a\nSUMMARY:A\nEND:VTODO\n") + second);
    platform::IcsFolderCalendarStore again(folder(), [] { return kNow + 60; });
    auto first = *again.item("a");
    first.title = "A2";
    EXPECT_TRUE(again.save(first));
    const std::string saved = fileText("two.ics");
    // The second calendar must be the exact tail of the saved file, so even a harmless
    // reformatting of it would fail here.
    EXPECT_EQ(saved.substr(saved.size() - second.size()), second);
    // The store that saved must also show its own change, and still find the item of the second
    // calendar.
    EXPECT_EQ(again.item("a")->title, "A2");
    EXPECT_EQ(again.item("b")->title, "B");
}

// Imports and saves from two threads over one file: libical is entered by
// one at a time, and a save that finds the file changed since its read is
// refused, so no save ever loses the other's.
TEST_F(CalendarWritebackFiles, TwoThreadsImportAndWriteBackAtOnce) {
    // Both events sit in one file, so every save by one thread can clash with the other's. Neither
    // thread changes the task t, which must come through all the rewrites.
    test::writeFile(folder() / "shared.ics",
                    test::calendarText("BEGIN:VEVENT\nUID:a\nSUMMARY:A\nDTSTART:20260105T090000Z\nEND:VEVENT\n"
                                       "BEGIN:VEVENT\nUID:b\nSUMMARY:B\nDTSTART;TZID=Europe/Berlin:20260105T100000\n"
                                       "RRULE:FREQ=DAILY\nEND:VEVENT\nBEGIN:VTODO\nUID:t\nSUMMARY:T\nEND:VTODO\n"));
    constexpr int kRounds = 12;
    // An exception that leaves a thread's function ends the whole process, so each thread parks
    // its own in its own slot. The slots are read only after both joins, so they need no lock.
    std::exception_ptr failures[2];
    auto work = [&](int thread, const std::string& id) {
        try {
            // Each thread has a task database of its own, which leaves the calendar folder as the
            // only thing they contend for.
            SQLiteTaskStore store(dir_.file("store-" + std::to_string(thread) + ".sqlite3"));
            const FixedClock clock("2026-01-01T00:01:00Z");
            SystemEventKitProvider provider([where = folder()] {
                return std::make_shared<platform::IcsFolderCalendarStore>(where, [] { return kNow + 60; });
            });
            for (int round = 0; round < kRounds; ++round) {
                AppleSourceGateway::importReminders(provider.reminders(), "ws", store, clock);
                AppleSourceGateway::importCalendarEvents(provider.calendarEvents(), "ws", store, clock);
                const std::string title = "thread " + std::to_string(thread) + " round " + std::to_string(round);
                // Trying again works because each write-back reads the file anew. After 201 tries,
                // or on any other error case, the exception goes on to the outer catch.
                for (int attempt = 0;; ++attempt) {
                    try {
                        writebackAppleTask({{"source", "apple-calendar"}, {"external_id", id},
                                            {"change", "update_fields"}, {"title", title}},
                                           seams());
                        break;
                    } catch (const AppleWritebackError& error) {
                        // The other thread saved between this one's read and save.
                        if (error.errorCase() != Case::saveFailed || attempt == 200) throw;
                    }
                }
            }
        } catch (...) {
            failures[thread] = std::current_exception();
        }
    };
    std::thread first(work, 0, "a");
    std::thread second(work, 1, "b");
    first.join();
    second.join();
    // Rethrown on the test's own thread, where GoogleTest can report it as a failure.
    for (const auto& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
    platform::IcsFolderCalendarStore reread(folder(), [] { return kNow + 60; });
    // Twelve rounds count from 0 to 11, so both last titles must be there. A save made from an old
    // copy of the file could put the other event back to an earlier round.
    EXPECT_EQ(reread.item("a")->title, "thread 0 round 11");
    EXPECT_EQ(reread.item("b")->title, "thread 1 round 11");
    EXPECT_EQ(reread.item("t")->title, "T");
}

}  // namespace
}  // namespace corvelane
