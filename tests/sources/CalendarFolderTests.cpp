// The iCalendar folder store and the system provider over it: fixture files
// to records, under two process time zones.
#include "CalendarFixtures.h"
#include "app/sources/calendar/AppleDates.h"
#include "app/sources/calendar/EventKitSource.h"
#include "app/sources/calendar/EventKitSourceError.h"
#include "app/sources/calendar/SystemEventKitProvider.h"
#include "platform/calendar/IcsFolderCalendarStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

namespace corvelane {
namespace {

using platform::CalendarEntityKind;
using platform::IcsFolderCalendarStore;

// Writes small iCalendar files into a temporary folder, reads them back through the system
// provider or directly through the folder store, and compares the records that come out. The
// fixture's tests run under the process time zone passed as the parameter, so an expected time
// that depends on the zone is computed with localTime, while one that does not is a fixed UTC
// text. The calendar folder does not exist until a test writes into it. The provider gets a
// function that makes a store over that folder, so a test has to write its files before it asks
// for records. The date parser is tested last, in one fixed zone.
class CalendarAccessFolder : public ::testing::TestWithParam<const char*> {
protected:
    CalendarAccessFolder() : zone_(GetParam()) {}
    std::filesystem::path folder() const { return dir_.path() / "calendars"; }
    SystemEventKitProvider provider() {
        // The lambda captures a copy of the path, not this, because the provider is returned by
        // value and may call it after this method has ended.
        auto where = folder();
        return SystemEventKitProvider([where] { return std::make_shared<IcsFolderCalendarStore>(where, test::fixedSaveTime); });
    }
    // Pulls the events again on each call and returns the first record with this id. A missing id
    // is a non-fatal failure: the empty record that comes back lets the remaining checks of the
    // test run and fail on their own.
    AppleCalendarRecord event(const std::string& id) {
        for (auto& record : provider().calendarEvents()) {
            if (record.id == id) return record;
        }
        ADD_FAILURE() << "no event " << id;
        return {};
    }

    test::ScopedTimeZone zone_;
    test::TempDir dir_;
};

// One file holds seven events, each with a different way to state its time. The order matters for
// the first one only, which is checked by index; the others are looked up by UID.
TEST_P(CalendarAccessFolder, EventTimesFollowTheFilesRules) {
    test::writeFile(folder() / "work.ics",
                    test::calendarText(std::string(test::kBerlinZone) +
                                           "BEGIN:VEVENT\nUID:utc\nSUMMARY:UTC\nDTSTART:20260301T090000Z\n"
                                           "DTEND:20260301T093000Z\nEND:VEVENT\n"
                                           "BEGIN:VEVENT\nUID:allday\nSUMMARY:Day\nDTSTART;VALUE=DATE:20260301\n"
                                           "DTEND;VALUE=DATE:20260302\nEND:VEVENT\n"
                                           "BEGIN:VEVENT\nUID:vtz\nSUMMARY:Berlin\nDTSTART;TZID=Custom/Berlin:"
                                           "20260701T100000\nDURATION:PT2H\nEND:VEVENT\n"
                                           "BEGIN:VEVENT\nUID:sys\nSUMMARY:Tokyo\nDTSTART;TZID=Asia/Tokyo:"
                                           "20260105T090000\nEND:VEVENT\n"
                                           "BEGIN:VEVENT\nUID:unknown\nSUMMARY:Nowhere\nDTSTART;TZID=Mars/Olympus:"
                                           "20260105T090000\nEND:VEVENT\n"
                                           "BEGIN:VEVENT\nUID:floating\nSUMMARY:Local\nDTSTART:20260105T090000\n"
                                           "END:VEVENT\n"
                                           "BEGIN:VEVENT\nUID:nostart\nSUMMARY:Skipped\nEND:VEVENT\n",
                                       "X-WR-CALNAME:Work calendar\n"));
    auto records = provider().calendarEvents();
    // ASSERT rather than EXPECT, because records[0] is read next and must exist.
    ASSERT_EQ(records.size(), 6u) << "the event without a start must be left out";
    EXPECT_EQ(records[0], (AppleCalendarRecord{"utc", "Work calendar", "UTC", "2026-03-01T09:00:00Z",
                                               "2026-03-01T09:30:00Z"}));
    // A day without a time starts at local midnight. For 1 March 2026 that is 05:00Z in New York
    // and 18:30Z on 28 February in Kolkata, hence the computed expectation.
    EXPECT_EQ(event("allday").startAt, appleDateText(test::localTime(2026, 3, 1)));
    // DTEND is exclusive in iCalendar, while endAt names the last day itself. The file's 2 March
    // therefore becomes 1 March, and a one-day event ends on the day it starts.
    EXPECT_EQ(event("allday").endAt, appleDateText(test::localTime(2026, 3, 1)));
    // The rules come from the VTIMEZONE in the file, as the system has no zone of this name.
    // Berlin is two hours ahead in July, so 10:00 is 08:00Z, and PT2H puts the end at 10:00Z.
    EXPECT_EQ(event("vtz").startAt, "2026-07-01T08:00:00Z");
    EXPECT_EQ(event("vtz").endAt, "2026-07-01T10:00:00Z");
    // This TZID has no VTIMEZONE in the file and is resolved as a system zone. Tokyo is nine hours
    // ahead, so 09:00 becomes midnight UTC.
    EXPECT_EQ(event("sys").startAt, "2026-01-05T00:00:00Z");
    EXPECT_EQ(event("sys").endAt, "2026-01-05T00:00:00Z") << "no end means the end is the start";
    // A TZID that neither the file nor the system knows does not drop the event. Its time is read
    // as local time, just like the floating one below: 14:00Z in New York, 03:30Z in Kolkata.
    EXPECT_EQ(event("unknown").startAt, appleDateText(test::localTime(2026, 1, 5, 9)));
    EXPECT_EQ(event("floating").startAt, appleDateText(test::localTime(2026, 1, 5, 9)));
}

// A subfolder is one calendar made of several files, and its displayname file gives the list name
// without the trailing newline. A single .ics file in the folder is a calendar of its own.
TEST_P(CalendarAccessFolder, RemindersListsTitlesAndRecurrence) {
    test::writeFile(folder() / "tasks" / "displayname", "Errands\n");
    test::writeFile(folder() / "tasks" / "a.ics",
                    test::calendarText("BEGIN:VTODO\nUID:t1\nSUMMARY:Milk\nDUE:20260110T170000Z\nEND:VTODO\n"
                                       "BEGIN:VTODO\nUID:t2\nSUMMARY:Done\nSTATUS:COMPLETED\nEND:VTODO\n"));
    // This reminder has a COMPLETED time but no STATUS, and that alone must make it completed.
    test::writeFile(folder() / "tasks" / "b.ics",
                    test::calendarText("BEGIN:VTODO\nUID:t3\nSUMMARY:Stamp\nCOMPLETED:20260101T000000Z\n"
                                       "DUE;VALUE=DATE:20260111\nEND:VTODO\n"));
    // The second component shares the UID and names the first occurrence in RECURRENCE-ID, so it
    // overrides that occurrence and is not a second event.
    test::writeFile(folder() / "repeat.ics",
                    test::calendarText("BEGIN:VEVENT\nUID:weekly\nSUMMARY:Weekly\nDTSTART:20260105T090000Z\n"
                                       "DTEND:20260105T100000Z\nRRULE:FREQ=WEEKLY\nEND:VEVENT\n"
                                       "BEGIN:VEVENT\nUID:weekly\nRECURRENCE-ID:20260105T090000Z\nSUMMARY:Moved\n"
                                       "DTSTART:20260105T110000Z\nDTEND:20260105T120000Z\nEND:VEVENT\n"));
    test::writeFile(folder() / "empty.ics", test::calendarText(""));

    auto reminders = provider().reminders();
    ASSERT_EQ(reminders.size(), 3u);
    EXPECT_EQ(reminders[0], (AppleReminderRecord{"t1", "Errands", "Milk", false, "2026-01-10T17:00:00Z"}));
    EXPECT_TRUE(reminders[1].completed);
    EXPECT_EQ(reminders[1].dueAt, std::nullopt);
    EXPECT_TRUE(reminders[2].completed);
    // DUE is not exclusive, so unlike an all-day DTEND the day is taken as written: 11 January
    // stays 11 January.
    EXPECT_EQ(reminders[2].dueAt, appleDateText(test::localTime(2026, 1, 11)));

    auto events = provider().calendarEvents();
    ASSERT_EQ(events.size(), 1u);
    // The series gives one record, with title and times from the override. The calendar is called
    // "repeat" after its file, since the text sets no X-WR-CALNAME.
    EXPECT_EQ(events[0], (AppleCalendarRecord{"weekly", "repeat", "Moved", "2026-01-05T11:00:00Z",
                                              "2026-01-05T12:00:00Z"}));
    // The empty file is an event calendar too; the folder holds reminders only.
    EXPECT_EQ(provider().eventCalendarCount(), 2);
}

// The letter prefixes put the entries in a known order, which the list of unreadable files is
// expected to follow. Good files lie before, between and beside the bad ones to show that reading
// goes on after a failure.
TEST_P(CalendarAccessFolder, UnreadableFilesAreNamedAndTheOthersStillRead) {
    test::writeFile(folder() / "a-good.ics", test::calendarText("BEGIN:VTODO\nUID:t1\nSUMMARY:x\nEND:VTODO\n"));
    test::writeFile(folder() / "b-broken.ics", "this is not a calendar\n");
    test::writeFile(folder() / "c-empty.ics", "");
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
    // look at the file type first would hang here. The folder already exists because the files
    // above were written into it.
    ASSERT_EQ(::mkfifo((folder() / "d-fifo.ics").c_str(), 0600), 0);
    // A read of /dev/zero never reaches an end, so this link too has to be turned down by the type
    // of its target and not by its content.
    std::filesystem::create_symlink("/dev/zero", folder() / "e-zero.ics");
    std::filesystem::create_symlink("f-loop.ics", folder() / "f-loop.ics");
    std::filesystem::create_symlink("nowhere.ics", folder() / "g-dangling.ics");
    // A component without a surrounding VCALENDAR is not a calendar file. Its sibling ok.ics must
    // still be read, so the failure counts for the file and not for the whole list.
    test::writeFile(folder() / "h-list" / "inner.ics", "BEGIN:VTODO\nUID:x\nEND:VTODO\n");
    test::writeFile(folder() / "h-list" / "ok.ics", test::calendarText("BEGIN:VTODO\nUID:t2\nSUMMARY:y\nEND:VTODO\n"));

    // The provider is shared because unreadableFiles() is asked of the same object that the source
    // pulled through.
    auto shared = std::make_shared<SystemEventKitProvider>(provider());
    EventKitSource source(shared);
    auto reminders = source.pullReminders();
    ASSERT_EQ(reminders.size(), 2u);
    EXPECT_EQ(reminders[0].id, "t1");
    EXPECT_EQ(reminders[1].id, "t2");
    using File = platform::UnreadableCalendarFile;
    // Paths are relative to the calendar folder, with the subfolder included. The two link errors
    // are the system's own texts for ELOOP and ENOENT.
    EXPECT_EQ(shared->unreadableFiles(),
              (std::vector<File>{{"b-broken.ics", "not an iCalendar file"},
                                 {"d-fifo.ics", "not a regular file"},
                                 {"e-zero.ics", "not a regular file"},
                                 {"f-loop.ics", "Too many levels of symbolic links"},
                                 {"g-dangling.ics", "No such file or directory"},
                                 {"h-list/inner.ics", "not an iCalendar file"}}));
    // The zero-byte file is an empty calendar.
    IcsFolderCalendarStore store(folder(), test::fixedSaveTime);
    // A calendar's id is its file name. The zero-byte file yields a calendar without items,
    // whereas the file with foreign text yields no calendar at all.
    EXPECT_TRUE(store.calendar("c-empty.ics").has_value());
    EXPECT_FALSE(store.calendar("b-broken.ics").has_value());
}

TEST_P(CalendarAccessFolder, EveryCalendarBlockIsReadAndAUidCountsOnce) {
    // Two complete VCALENDAR blocks follow each other in one file. UID "one" stands in both, and
    // the first must win.
    test::writeFile(folder() / "a.ics",
                    test::calendarText("BEGIN:VEVENT\nUID:one\nSUMMARY:First block\nDTSTART:20260105T090000Z\n"
                                       "END:VEVENT\n") +
                        test::calendarText("BEGIN:VEVENT\nUID:two\nSUMMARY:Second block\nDTSTART:20260106T090000Z\n"
                                           "END:VEVENT\nBEGIN:VEVENT\nUID:one\nSUMMARY:Again in a\n"
                                           "DTSTART:20260107T090000Z\nEND:VEVENT\n"));
    // The same UID in a later calendar, as a reminder and as an event.
    test::writeFile(folder() / "b" / "x.ics",
                    test::calendarText("BEGIN:VTODO\nUID:two\nSUMMARY:Elsewhere\nEND:VTODO\n"
                                       "BEGIN:VEVENT\nUID:one\nSUMMARY:Elsewhere\nDTSTART:20260108T090000Z\n"
                                       "END:VEVENT\nBEGIN:VTODO\nUID:three\nSUMMARY:Only here\nEND:VTODO\n"));
    auto events = provider().calendarEvents();
    // Four events are written but two remain: "one" is dropped both in the second block and in the
    // later calendar.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].title, "First block");
    EXPECT_EQ(events[1].title, "Second block");
    auto reminders = provider().reminders();
    // "two" is already taken by an event in a.ics, so the reminder with that UID is left out. UIDs
    // are unique across kinds, not just within one.
    ASSERT_EQ(reminders.size(), 1u);
    EXPECT_EQ(reminders[0].id, "three");

    IcsFolderCalendarStore store(folder(), test::fixedSaveTime);
    EXPECT_EQ(store.item("one")->title, "First block") << "a lookup must find the item the import took";
    // Lookup by UID follows the same first-wins rule, so "two" is the event in a.ics and not the
    // reminder in the later folder.
    EXPECT_EQ(store.item("two")->kind, CalendarEntityKind::event);
    EXPECT_EQ(store.item("two")->calendarId, "a.ics");
}

// A recurring item stands for its first occurrence that is neither excluded
// nor cancelled; each row gives the series' extra lines and what is seen.
TEST_P(CalendarAccessFolder, RecurringItemsStandForTheirFirstRemainingOccurrence) {
    struct Row {
        const char* name;
        std::string lines;   // inside the master, after its start and end
        std::string others;  // components after it
        const char* title;
        const char* start;
        const char* end;
    };
    // Berlin is one hour ahead of UTC in January, so 09:00 is 08:00Z. COUNT=4 gives the starts 5,
    // 12, 19 and 26 January.
    const std::string master = "UID:s\nSUMMARY:Series\nDTSTART;TZID=Custom/Berlin:20260105T090000\n"
                               "DTEND;TZID=Custom/Berlin:20260105T100000\nRRULE:FREQ=WEEKLY;COUNT=4\n";
    const std::vector<Row> rows = {
        {"plain", "", "", "Series", "2026-01-05T08:00:00Z", "2026-01-05T09:00:00Z"},
        {"exdate", "EXDATE;TZID=Custom/Berlin:20260105T090000\n", "", "Series", "2026-01-12T08:00:00Z",
         "2026-01-12T09:00:00Z"},
        {"two exdates", "EXDATE;TZID=Custom/Berlin:20260105T090000,20260112T090000\n", "", "Series",
         "2026-01-19T08:00:00Z", "2026-01-19T09:00:00Z"},
        {"cancelled", "",
         "BEGIN:VEVENT\nUID:s\nRECURRENCE-ID;TZID=Custom/Berlin:20260105T090000\nSTATUS:CANCELLED\n"
         "DTSTART;TZID=Custom/Berlin:20260105T090000\nEND:VEVENT\n",
         "Series", "2026-01-12T08:00:00Z", "2026-01-12T09:00:00Z"},
        {"override of the remaining one", "EXDATE;TZID=Custom/Berlin:20260105T090000\n",
         "BEGIN:VEVENT\nUID:s\nRECURRENCE-ID;TZID=Custom/Berlin:20260112T090000\nSUMMARY:Moved\n"
         "DTSTART;TZID=Custom/Berlin:20260112T140000\nDTEND;TZID=Custom/Berlin:20260112T150000\nEND:VEVENT\n",
         "Moved", "2026-01-12T13:00:00Z", "2026-01-12T14:00:00Z"},
    };
    for (const auto& row : rows) {
        // Each row overwrites the same file, so nothing of the row before can be read again.
        test::writeFile(folder() / "series.ics",
                        test::calendarText(std::string(test::kBerlinZone) + "BEGIN:VEVENT\n" + master + row.lines +
                                           "END:VEVENT\n" + row.others));
        auto events = provider().calendarEvents();
        // Exactly one record is expected even where an override component is present, since that
        // component belongs to the series.
        ASSERT_EQ(events.size(), 1u) << row.name;
        EXPECT_EQ(events[0].title, row.title) << row.name;
        EXPECT_EQ(events[0].startAt, row.start) << row.name;
        EXPECT_EQ(events[0].endAt, row.end) << row.name;
    }
    // Every occurrence excluded: nothing is left to show.
    test::writeFile(folder() / "series.ics",
                    test::calendarText(std::string(test::kBerlinZone) + "BEGIN:VEVENT\n" + master +
                                       "EXDATE;TZID=Custom/Berlin:20260105T090000,20260112T090000,20260119T090000,"
                                       "20260126T090000\nEND:VEVENT\n"));
    // The four EXDATE values cover all that COUNT=4 produces. Without the count, a fifth week
    // would remain.
    EXPECT_TRUE(provider().calendarEvents().empty());
    // An all-day series keeps its days across the change to summer time
    // (New York's, on 8 March 2026).
    test::writeFile(folder() / "series.ics",
                    test::calendarText("BEGIN:VEVENT\nUID:d\nSUMMARY:Days\nDTSTART;VALUE=DATE:20260301\n"
                                       "DTEND;VALUE=DATE:20260303\nRRULE:FREQ=WEEKLY\n"
                                       "EXDATE;VALUE=DATE:20260301\nEND:VEVENT\n"));
    // The event covers 1 and 2 March, and with the first occurrence excluded it moves to 8 and 9
    // March. In New York 8 March has only 23 hours, so shifting the end by a fixed number of
    // seconds would miss local midnight; the shift has to be made in calendar days.
    auto days = provider().calendarEvents();
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].startAt, appleDateText(test::localTime(2026, 3, 8)));
    EXPECT_EQ(days[0].endAt, appleDateText(test::localTime(2026, 3, 9)));
}

TEST_P(CalendarAccessFolder, BadUtf8IsRepairedAndAccessFollowsTheFolder) {
    // Nothing has been written yet, so the folder does not exist and access is refused. Once the
    // first file has created it, the same request succeeds.
    EXPECT_FALSE(provider().requestAccess(AppleSourceKind::calendar)) << "a missing folder grants access";
    test::writeFile(folder() / "bytes.ics",
                    test::calendarText("BEGIN:VEVENT\nUID:u\nSUMMARY:caf\xE9 \xFF\xFE ok\nDTSTART:20260105T090000Z\n"
                                       "END:VEVENT\n"));
    EXPECT_TRUE(provider().requestAccess(AppleSourceKind::calendar));
    // Each invalid byte turns into one U+FFFD, written EF BF BD in UTF-8: one for E9 and two for
    // FF FE. The valid text around them is kept.
    EXPECT_EQ(event("u").title, "caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD ok");
}

// Root may write to a file whatever its mode, so asking the system whether writing is possible
// would call both files writable. The expected answer follows from the mode bits alone.
TEST_P(CalendarAccessFolder, ModeBitsMakeACalendarReadOnlyEvenForRoot) {
    test::writeFile(folder() / "mine.ics", test::calendarText(""));
    test::writeFile(folder() / "theirs.ics", test::calendarText(""));
    ::chmod((folder() / "theirs.ics").c_str(), 0444);
    IcsFolderCalendarStore store(folder(), test::fixedSaveTime);
    EXPECT_TRUE(store.calendar("mine.ics")->allowsModifications);
    EXPECT_FALSE(store.calendar("theirs.ics")->allowsModifications);
}

// One zone is behind UTC and has summer time; the other is ahead by five and a half hours and has
// none. An error in sign, in half hours or at a clock change shows in at least one of them.
INSTANTIATE_TEST_SUITE_P(CalendarAccessZones, CalendarAccessFolder, ::testing::Values("America/New_York", "Asia/Kolkata"));

TEST(CalendarAccessDates, ParseAppleDateTable) {
    test::ScopedTimeZone zone("America/New_York");
    // A day alone means local midnight, and a day with hours and minutes is local time as well.
    EXPECT_EQ(parseAppleDate("2026-03-01"), test::localTime(2026, 3, 1));
    EXPECT_EQ(parseAppleDate("2026-03-01T09:30"), test::localTime(2026, 3, 1, 9, 30));
    // With seconds, the text carries a zone, either Z or an offset: 04:30 at -05:00 is 09:30Z.
    EXPECT_EQ(parseAppleDate("2026-03-01T09:30:00Z"), parseAppleDate("2026-03-01T04:30:00-05:00"));
    EXPECT_EQ(appleDateText(*parseAppleDate("2026-03-01T09:30:00Z")), "2026-03-01T09:30:00Z");
    // Impossible dates are refused, not rolled over: 30 February must not turn into 2 March. The
    // shape is strict too: two-digit months, a T as separator, no zone after bare minutes, and no
    // seconds without a zone.
    for (const char* bad : {"tomorrow", "", "2026-02-30", "2026-3-01", "2026-03-01T25:00", "2026-03-01T09:30:00",
                            "2026-03-01 09:30", "2026-03-01T09:30Z"}) {
        EXPECT_EQ(parseAppleDate(bad), std::nullopt) << bad;
    }
    // Components are in local time and stop at the minute: 09:30:45Z is 04:30 in New York in
    // winter, with the seconds dropped.
    EXPECT_EQ(dateComponents("2026-03-01T09:30:45Z"), (AppleDateComponents{2026, 3, 1, 4, 30}));
    EXPECT_EQ(dateComponents("2026-05-01"), (AppleDateComponents{2026, 5, 1, 0, 0}));
    EXPECT_EQ(dateComponents("later"), std::nullopt);
}

}  // namespace
}  // namespace corvelane
