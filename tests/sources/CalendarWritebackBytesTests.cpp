// Write-back into calendar files as other programs write them: every byte
// outside the saved item's component stays as it was, and inside it only the
// changed properties change. Each expectation is the whole file.
#include "CalendarFixtures.h"
#include "app/sources/calendar/AppleDates.h"
#include "app/sources/calendar/AppleWriteback.h"
#include "app/sources/calendar/AppleWritebackError.h"
#include "platform/calendar/IcsFolderCalendarStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace corvelane {
namespace {

using Case = AppleWritebackError::Case;
using nlohmann::json;

// Saves changes through the write-back into calendar files and compares the whole resulting file,
// byte for byte, with an expected text. The tests build a file from literal lines, send one JSON
// change through the fixture's seams, and read the file back raw; several also open a new store on
// it to check that the result still parses. The store and the write-back share one fixed clock, so
// the lines a save adds are known in advance. A refused save must return its error case and, where
// the file is checked, leave the bytes as they were.
constexpr std::int64_t kNow = 1767225660;  // 2026-01-01T00:01:00Z, the LAST-MODIFIED of every save
// The UTC form of kNow; the two have to be changed together.
const char* const kStamp = "LAST-MODIFIED:20260101T000100Z";

// Lines joined with the given line ending.
std::string lines(std::initializer_list<std::string> parts, const std::string& ending = "\r\n") {
    std::string text;
    // The ending follows the last line too, so blocks can be joined without a separator.
    for (const auto& part : parts) text += part + ending;
    return text;
}

std::string header(const std::string& ending = "\r\n") {
    return lines({"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//other program//EN"}, ending);
}

// Holds the folder and the time zone for one test. The zone is fixed to New York because all-day
// dates are turned into local days.
class CalendarWritebackBytes : public ::testing::Test {
protected:
    std::filesystem::path folder() const { return dir_.path() / "calendars"; }
    // Gives the write-back its two dependencies: a function that makes the store and a clock. Both
    // use kNow, since the store stamps its saves with its own clock.
    AppleWritebackSeams seams() {
        auto where = folder();
        return {[where] { return std::make_shared<platform::IcsFolderCalendarStore>(where, [] { return kNow; }); },
                [] { return kNow; }};
    }
    std::string fileText(const std::filesystem::path& path) {
        // Binary mode keeps CR and LF as they are in the file. A file that cannot be opened reads
        // as empty text and so fails the comparison.
        std::ifstream stream(path, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }
    // An empty result means that the save succeeded; otherwise it holds the case of the error.
    std::optional<Case> writeback(const json& input) { return test::writebackFailure(input, seams()); }
    // Names nothing but the title, so a save must not touch the item's other properties, apart
    // from SEQUENCE and LAST-MODIFIED.
    static json retitle(const std::string& id, const std::string& title, const char* source = "apple-calendar") {
        return {{"source", source}, {"external_id", id}, {"change", "update_fields"}, {"title", title}};
    }

    test::ScopedTimeZone zone_{"America/New_York"};
    test::TempDir dir_;
};

// The edited event: lines a save must keep as written, folded, in Latin-1,
// unknown, nested.
std::string editedEvent(const std::string& ending) {
    // The SUMMARY inside the VALARM is there on purpose: a search for the property name that
    // ignored nesting could change the alarm's text.
    return lines({"BEGIN:VEVENT", "UID:target", "DTSTAMP:20260101T000000Z", "SUMMARY;LANGUAGE=en:Old title",
                  "DESCRIPTION:A long description that a calendar program folded over two lin", " es of text",
                  "LOCATION:Caf\xE9 M\xFCller", "CATEGORIES:Work,Travel", "X-VENDOR-FLAG;X-P=\"a:b\":kept",
                  "THIS LINE HAS NO COLON", "DTSTART:20260105T090000Z", "DTEND:20260105T100000Z", "BEGIN:VALARM",
                  "ACTION:DISPLAY", "SUMMARY:Alarm text", "TRIGGER:-PT15M", "END:VALARM", "END:VEVENT"},
                 ending);
}

// The same after the title became "New, title": SUMMARY replaced where it
// stood (its parameter kept), SEQUENCE and LAST-MODIFIED before END.
std::string retitledEvent(const std::string& ending) {
    // The comma is escaped in the file as a backslash and a comma, as iCalendar text requires. A
    // missing SEQUENCE counts as 0 and so becomes 1. The added lines come after the nested VALARM
    // and directly before the event's own END.
    return lines({"BEGIN:VEVENT", "UID:target", "DTSTAMP:20260101T000000Z", "SUMMARY;LANGUAGE=en:New\\, title",
                  "DESCRIPTION:A long description that a calendar program folded over two lin", " es of text",
                  "LOCATION:Caf\xE9 M\xFCller", "CATEGORIES:Work,Travel", "X-VENDOR-FLAG;X-P=\"a:b\":kept",
                  "THIS LINE HAS NO COLON", "DTSTART:20260105T090000Z", "DTEND:20260105T100000Z", "BEGIN:VALARM",
                  "ACTION:DISPLAY", "SUMMARY:Alarm text", "TRIGGER:-PT15M", "END:VALARM", "SEQUENCE:1", kStamp,
                  "END:VEVENT"},
                 ending);
}

TEST_F(CalendarWritebackBytes, EveryByteOutsideTheItemStays) {
    struct Row {
        const char* name;
        std::string before;  // the file up to the edited event
        std::string after;   // the file after it
        // The ending used inside the edited event; the lines a save adds must use it as well.
        std::string ending = "\r\n";
    };
    const std::string end = "END:VCALENDAR\r\n";
    // Each row surrounds the same event with bytes that would not survive decoding and rewriting
    // the whole file. In the folded row the break falls between C3 and BC, the two bytes of one
    // character. In the row with two calendars the target is in the second block. The row without
    // a final line ending must not gain one.
    const std::vector<Row> rows = {
        {"Latin-1 neighbour",
         header() + lines({"BEGIN:VEVENT", "UID:n", "SUMMARY:Caf\xE9 cr\xE8me", "DTSTART:20260101T090000Z",
                           "END:VEVENT"}),
         end},
        {"invalid UTF-8 neighbour", header(),
         lines({"BEGIN:VTODO", "UID:n", "SUMMARY:\xFF\xFE\xC3( \xED\xA0\x80", "END:VTODO"}) + end},
        {"calendar-level vendor component",
         header() + lines({"BEGIN:X-VENDOR-THING", "X-A:1", "X-B;Q=\"x:y\":2", "END:X-VENDOR-THING"}),
         lines({"X-WR-CALNAME:After the items"}) + end},
        {"unparsable recurrence and garbage lines",
         header() + lines({"BEGIN:VEVENT", "UID:n", "DTSTART:20260101T090000Z", "RRULE:FREQ=SOMETIMES",
                           "NO COLON HERE", ";;;", "END:VEVENT"}),
         end},
        {"LF line endings", header("\n") + lines({"BEGIN:VTODO", "UID:n", "SUMMARY:x", "END:VTODO"}, "\n"),
         "END:VCALENDAR\n", "\n"},
        {"folded inside a character",
         header() + "BEGIN:VEVENT\r\nUID:n\r\nSUMMARY:Gr\xC3\r\n \xBC\xC3\x9F" "e\r\nDTSTART:20260101T090000Z\r\n"
                    "END:VEVENT\r\n",
         end},
        {"two calendars",
         header() + lines({"BEGIN:VTODO", "UID:first", "SUMMARY:First", "END:VTODO"}) + end + header(),
         end + header() + lines({"BEGIN:VEVENT", "UID:third", "DTSTART:20260101T090000Z", "END:VEVENT"}) + end},
        {"lower-case names, junk around the calendar",
         "junk before\r\n" + header() + lines({"begin:vevent", "uid:n", "dtstart:20260101T090000Z", "end:vevent"}),
         end + "junk after\r\n"},
        {"no line ending at the end", header(), "END:VCALENDAR"},
        {"time zone and mixed endings",
         header() + std::string(test::kBerlinZone) + "BEGIN:VTODO\nUID:n\r\nEND:VTODO\n", end},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = folder() / "cal.ics";
        test::writeFile(path, row.before + editedEvent(row.ending) + row.after);
        ASSERT_EQ(writeback(retitle("target", "New, title")), std::nullopt);
        EXPECT_EQ(fileText(path), row.before + retitledEvent(row.ending) + row.after);
        // A new store reads the saved file from disk, so this checks that the escaped title is
        // read back as "New, title" and that the start did not move.
        platform::IcsFolderCalendarStore reread(folder(), [] { return kNow; });
        auto item = reread.item("target");
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->title, "New, title");
        EXPECT_EQ(appleDateText(*item->start), "2026-01-05T09:00:00Z");
    }
}

TEST_F(CalendarWritebackBytes, AnItemNotFoundExactlyOnceIsNotSaved) {
    // In both rows the component to replace cannot be determined for certain: in one the UID
    // stands twice, in the other the event has no END before the calendar closes.
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"the UID twice in the file",
         header() + editedEvent("\r\n") + lines({"BEGIN:VEVENT", "UID:target", "DTSTART:20260106T090000Z",
                                                 "END:VEVENT", "END:VCALENDAR"})},
        {"the component without its END",
         header() + lines({"BEGIN:VEVENT", "UID:target", "SUMMARY:Cut", "DTSTART:20260106T090000Z", "END:VCALENDAR"})},
    };
    for (const auto& [name, text] : rows) {
        SCOPED_TRACE(name);
        test::writeFile(folder() / "cal.ics", text);
        EXPECT_EQ(writeback(retitle("target", "New")), Case::saveFailed);
        // The refusal must come before anything is written, so the file still has its old text.
        EXPECT_EQ(fileText(folder() / "cal.ics"), text);
    }
}

// A changed property is replaced where it stands; one the component lacks
// goes before END; a removed one leaves nothing.
TEST_F(CalendarWritebackBytes, ChangedPropertiesAreReplacedWhereTheyStand) {
    struct Row {
        const char* name;
        std::vector<std::string> before;  // the component's lines inside BEGIN and END
        json change;
        std::vector<std::string> after;
    };
    // In the all-day row the last day, 3 March, is written as the exclusive DTEND 4 March. DTEND
    // and DUE take the place of a DURATION, as a component may not hold both. SEQUENCE 7 becomes 8
    // where it stands, so only LAST-MODIFIED is added at the end. In the long title, "SUMMARY:"
    // and 64 letters make 72 octets and the first two-octet character 74; a second would make 76,
    // over the limit of 75, so the line folds there.
    const std::vector<Row> rows = {
        {"a zoned start becomes UTC, its other parameter kept",
         {"UID:e", "DTSTART;X-KEEP=1;TZID=Custom/Berlin:20260105T090000", "X-MID:1", "DTEND:20260105T100000Z"},
         {{"source", "apple-calendar"}, {"change", "update_fields"}, {"start_at", "2026-01-05T07:30:00Z"}},
         {"UID:e", "DTSTART;X-KEEP=1:20260105T073000Z", "X-MID:1", "DTEND:20260105T100000Z", "SEQUENCE:1", kStamp}},
        {"an end replaces DURATION where it stood",
         {"UID:e", "DTSTART:20260105T090000Z", "DURATION:PT1H", "SEQUENCE:7", "X-AFTER:1"},
         {{"source", "apple-calendar"}, {"change", "update_fields"}, {"end_at", "2026-01-05T11:00:00Z"}},
         {"UID:e", "DTSTART:20260105T090000Z", "DTEND:20260105T110000Z", "SEQUENCE:8", "X-AFTER:1", kStamp}},
        {"an all-day end stays a day",
         {"UID:e", "DTSTART;VALUE=DATE:20260301", "DTEND;VALUE=DATE:20260302"},
         {{"source", "apple-calendar"}, {"change", "update_fields"}, {"end_at", "2026-03-03"}},
         {"UID:e", "DTSTART;VALUE=DATE:20260301", "DTEND;VALUE=DATE:20260304", "SEQUENCE:1", kStamp}},
        {"completing a reminder",
         {"UID:e", "STATUS:NEEDS-ACTION", "SUMMARY:Milk"},
         {{"source", "apple-reminders"}, {"change", "complete"}},
         {"UID:e", "STATUS:COMPLETED", "SUMMARY:Milk", "COMPLETED:20260101T000100Z", "PERCENT-COMPLETE:100",
          "SEQUENCE:1", kStamp}},
        {"reopening a reminder",
         {"UID:e", "COMPLETED:20251231T000000Z", "STATUS:COMPLETED", "PERCENT-COMPLETE:100", "SUMMARY:Milk"},
         {{"source", "apple-reminders"}, {"change", "reopen"}},
         {"UID:e", "STATUS:NEEDS-ACTION", "SUMMARY:Milk", "SEQUENCE:1", kStamp}},
        {"clearing a due date, its DURATION too",
         {"UID:e", "DTSTART:20260105T090000Z", "DUE:20260106T090000Z", "SUMMARY:Milk"},
         {{"source", "apple-reminders"}, {"change", "update_fields"}, {"due_at", ""}},
         {"UID:e", "DTSTART:20260105T090000Z", "SUMMARY:Milk", "SEQUENCE:1", kStamp}},
        {"a due date is floating local time in place of DURATION",
         {"UID:e", "DTSTART:20260105T090000Z", "DURATION:P1D", "SUMMARY:Milk"},
         {{"source", "apple-reminders"}, {"change", "update_fields"}, {"due_at", "2026-05-01T09:30"}},
         {"UID:e", "DTSTART:20260105T090000Z", "DUE:20260501T093000", "SUMMARY:Milk", "SEQUENCE:1", kStamp}},
        {"a long title is folded at 75 octets, never inside a character",
         {"UID:e", "SUMMARY:x", "DTSTART:20260105T090000Z"},
         {{"source", "apple-calendar"}, {"change", "update_fields"},
          {"title", std::string(64, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"}},
         {"UID:e", "SUMMARY:" + std::string(64, 'a') + "\xC3\xA9", " \xC3\xA9\xC3\xA9\xC3\xA9", "DTSTART:20260105T090000Z",
          "SEQUENCE:1", kStamp}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The source decides the component type: calendar changes are tried on a VEVENT, reminder
        // changes on a VTODO.
        const bool event = row.change["source"] == "apple-calendar";
        const std::string kind = event ? "VEVENT" : "VTODO";
        auto component = [&](const std::vector<std::string>& inside) {
            std::string text = "BEGIN:" + kind + "\r\n";
            for (const auto& line : inside) text += line + "\r\n";
            return text + "END:" + kind + "\r\n";
        };
        // The zone definition is in each file, so that a row may use TZID=Custom/Berlin, and it
        // has to come through unchanged.
        const std::string before = header() + std::string(test::kBerlinZone);
        test::writeFile(folder() / "cal.ics", before + component(row.before) + "END:VCALENDAR\r\n");
        json input = row.change;
        // The rows leave the id out because their components all have the UID "e"; without it the
        // change would name no item.
        input["external_id"] = "e";
        ASSERT_EQ(writeback(input), std::nullopt);
        EXPECT_EQ(fileText(folder() / "cal.ics"), before + component(row.after) + "END:VCALENDAR\r\n");
    }
}

// "This occurrence only": the override of the occurrence the item stands
// for, never of an excluded or cancelled one; a new one right after its
// master, which stays as it was.
TEST_F(CalendarWritebackBytes, RecurringSavesWriteTheRightOccurrence) {
    // The series starts on 5 January, but EXDATE removes that day, so the item stands for 12
    // January.
    const std::string master =
        lines({"BEGIN:VEVENT", "UID:weekly", "SUMMARY:Weekly", "DTSTART;TZID=Custom/Berlin:20260105T090000",
               "DTEND;TZID=Custom/Berlin:20260105T100000", "RRULE:FREQ=WEEKLY", "EXDATE;TZID=Custom/Berlin:20260105T090000",
               "X-KEEP:yes", "END:VEVENT"});
    // The expected new override is a copy of the master without RRULE and EXDATE. Its times are
    // moved by one week in the master's zone, RECURRENCE-ID names the occurrence it replaces, and
    // unknown lines such as X-KEEP are copied along.
    const std::string secondOverride =
        lines({"BEGIN:VEVENT", "UID:weekly", "SUMMARY:Moved", "DTSTART;TZID=Custom/Berlin:20260112T090000",
               "RECURRENCE-ID;TZID=Custom/Berlin:20260112T090000", "DTEND;TZID=Custom/Berlin:20260112T100000",
               "X-KEEP:yes", "SEQUENCE:1", kStamp, "END:VEVENT"});
    // An override for the excluded day. Editing it would change nothing visible, because that
    // occurrence is not shown.
    const std::string staleFirst = lines({"BEGIN:VEVENT", "UID:weekly", "RECURRENCE-ID;TZID=Custom/Berlin:20260105T090000",
                                          "SUMMARY:Excluded", "DTSTART;TZID=Custom/Berlin:20260105T090000",
                                          "END:VEVENT"});
    const std::string before = header() + std::string(test::kBerlinZone);
    const std::string after = "END:VCALENDAR\r\n";
    struct Row {
        const char* name;
        std::string file;
        std::string expected;
        const char* start;
    };
    // The same series without the EXDATE; here the cancelled override below takes the first
    // occurrence away.
    const std::string cancelledMaster =
        lines({"BEGIN:VEVENT", "UID:weekly", "SUMMARY:Weekly", "DTSTART;TZID=Custom/Berlin:20260105T090000",
               "DTEND;TZID=Custom/Berlin:20260105T100000", "RRULE:FREQ=WEEKLY", "X-KEEP:yes", "END:VEVENT"});
    const std::string cancelled = lines({"BEGIN:VEVENT", "UID:weekly", "RECURRENCE-ID;TZID=Custom/Berlin:20260105T090000",
                                         "STATUS:CANCELLED", "DTSTART;TZID=Custom/Berlin:20260105T090000",
                                         "END:VEVENT"});
    // This override moves 12 January to 14:00 in Berlin, which is 13:00Z, and already has SEQUENCE
    // 2.
    const std::string existing = lines({"BEGIN:VEVENT", "UID:weekly", "RECURRENCE-ID;TZID=Custom/Berlin:20260112T090000",
                                        "SUMMARY:Own", "SEQUENCE:2", "DTSTART;TZID=Custom/Berlin:20260112T140000",
                                        "END:VEVENT"});
    // Only the title, the sequence number and the stamp differ. RECURRENCE-ID and the moved start
    // stay, so the edit does not put the occurrence back to 09:00.
    const std::string existingEdited =
        lines({"BEGIN:VEVENT", "UID:weekly", "RECURRENCE-ID;TZID=Custom/Berlin:20260112T090000", "SUMMARY:Moved",
               "SEQUENCE:3", "DTSTART;TZID=Custom/Berlin:20260112T140000", kStamp, "END:VEVENT"});
    // In the second and third rows the new override goes between the master and the component that
    // followed it, not at the end of the file.
    const std::vector<Row> rows = {
        {"first start excluded", before + master + after, before + master + secondOverride + after,
         "2026-01-12T08:00:00Z"},
        {"an override of the excluded start is left alone", before + master + staleFirst + after,
         before + master + secondOverride + staleFirst + after, "2026-01-12T08:00:00Z"},
        {"first occurrence cancelled", before + cancelledMaster + cancelled + after,
         before + cancelledMaster +
             lines({"BEGIN:VEVENT", "UID:weekly", "SUMMARY:Moved", "DTSTART;TZID=Custom/Berlin:20260112T090000",
                    "RECURRENCE-ID;TZID=Custom/Berlin:20260112T090000", "DTEND;TZID=Custom/Berlin:20260112T100000",
                    "X-KEEP:yes", "SEQUENCE:1", kStamp, "END:VEVENT"}) +
             cancelled + after,
         "2026-01-12T08:00:00Z"},
        {"the occurrence's own override is edited in place", before + master + existing + after,
         before + master + existingEdited + after, "2026-01-12T13:00:00Z"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::writeFile(folder() / "cal.ics", row.file);
        ASSERT_EQ(writeback(retitle("weekly", "Moved")), std::nullopt);
        EXPECT_EQ(fileText(folder() / "cal.ics"), row.expected);
        platform::IcsFolderCalendarStore reread(folder(), [] { return kNow; });
        // After the save the UID has to lead to the override just written, which shows that
        // reading and saving choose the same occurrence.
        auto item = reread.item("weekly");
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->title, "Moved");
        EXPECT_EQ(appleDateText(*item->start), row.start);
    }
}

TEST_F(CalendarWritebackBytes, LinksAreFollowedAndReadOnlyFilesRefuseChanges) {
    // Holds an event and a reminder, since a refused save gives a different error for each of the
    // two.
    const std::string text = header() + lines({"BEGIN:VEVENT", "UID:e", "SUMMARY:Event", "DTSTART:20260105T090000Z",
                                               "END:VEVENT", "BEGIN:VTODO", "UID:r", "SUMMARY:Task", "END:VTODO",
                                               "END:VCALENDAR"});
    const std::string linkedText = header() + lines({"BEGIN:VEVENT", "UID:le", "SUMMARY:Linked",
                                                     "DTSTART:20260105T090000Z", "END:VEVENT", "END:VCALENDAR"});
    // A link to a file elsewhere: the file is rewritten in its own folder,
    // with its mode, and the link stays.
    const auto elsewhere = dir_.path() / "elsewhere";
    test::writeFile(elsewhere / "real.ics", linkedText);
    ::chmod((elsewhere / "real.ics").c_str(), 0640);
    // Needed because so far only the folder elsewhere has been written to, and a link cannot be
    // created in a missing folder.
    std::filesystem::create_directories(folder());
    // A relative target is resolved from the folder of the link, not from the working directory.
    std::filesystem::create_symlink("../elsewhere/real.ics", folder() / "linked.ics");
    ASSERT_EQ(writeback(retitle("le", "Relinked")), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_symlink(folder() / "linked.ics"));
    EXPECT_NE(fileText(elsewhere / "real.ics").find("SUMMARY:Relinked\r\n"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat((elsewhere / "real.ics").c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type. If the file is replaced by a new
    // one, the mode has to be carried over to get 0640 here.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // One entry, the calendar itself, may be in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere), std::filesystem::directory_iterator()), 1)
        << "a temporary file was left";

    // Read-only: a link into a folder without write bits, and a file
    // without them inside a writable folder calendar.
    const auto locked = dir_.path() / "locked";
    // Written before the folder loses its write bits, as an ordinary user could not create the
    // file afterwards. The file keeps its own write bits, so the refusal has to come from the
    // folder.
    test::writeFile(locked / "real.ics", text);
    ::chmod(locked.c_str(), 0555);
    std::filesystem::create_symlink("../locked/real.ics", folder() / "into-locked.ics");
    for (const auto& [name, path] : std::vector<std::pair<const char*, std::filesystem::path>>{
             {"link into a locked folder", locked / "real.ics"}, {"file without write bits", folder() / "list" / "ro.ics"}}) {
        SCOPED_TRACE(name);
        if (path.filename() == "ro.ics") {
            // Both files hold the same UIDs, and the first one found wins, so the link has to go
            // before the second file can be the one that is looked up.
            std::filesystem::remove(folder() / "into-locked.ics");
            test::writeFile(path, text);
            ::chmod(path.c_str(), 0444);
        }
        // The second file lies in a writable folder, where replacing it by rename would succeed
        // despite its mode. The file's own bits must therefore be checked too.
        platform::IcsFolderCalendarStore store(folder(), [] { return kNow; });
        EXPECT_FALSE(store.item("e")->allowsModifications);
        // An event in a read-only calendar is reported as such, whereas both reminder changes
        // below end in a failed save.
        EXPECT_EQ(writeback(retitle("e", "Changed")), Case::readOnlyCalendar);
        EXPECT_EQ(writeback(retitle("r", "Changed", "apple-reminders")), Case::saveFailed);
        EXPECT_EQ(writeback({{"source", "apple-reminders"}, {"external_id", "r"}, {"change", "complete"}}),
                  Case::saveFailed);
        EXPECT_EQ(fileText(path), text);
    }
    ::chmod(locked.c_str(), 0755);
}

}  // namespace
}  // namespace corvelane
