// The calendar store of this machine: a folder of iCalendar files, as
// calendar sync tools write them. Each top-level .ics file is one calendar,
// and so is each sub-folder of .ics files. A calendar is titled by its
// X-WR-CALNAME, a folder's "displayname" file, else its name. A calendar
// with any VEVENT, or with no item at all, holds events; one with any VTODO
// holds reminders.
//
// Read-only: a calendar refuses modifications when its file or folder cannot
// be written or has no write bit at all (so a file made read-only stays so
// even for root); an item refuses them, also in a writable folder, when its
// own file does (IcsFileAccess.h: a link is followed to its file, which must
// be a regular file in a writable folder).
//
// Times: a DATE value is local midnight; a TZID is read through the file's
// VTIMEZONE, else the system zones, else as local time; an event without
// DTEND ends at DTSTART + DURATION, or has no end. A recurring item stands
// for its first remaining occurrence, with that occurrence's override when
// the file has one. Events without DTSTART and items without UID are left
// out; of items sharing a UID the first (calendar, then file) is kept. File
// text is repaired to UTF-8 for reading, never for writing. A file that
// cannot be read is left out and named in unreadableFiles().
//
// A save rewrites the one file the item came from (a temporary file beside
// it, then a rename, the file's mode kept; through a link, the file it leads
// to) and changes in it only the item's own component (IcsItemSave.h). A
// save is refused when the file changed since the item was read, so another
// program's edit is never lost.
//
// Every call reads the folder afresh; what a file's bytes give is kept while
// they stay the same. Each operation runs under the calendar lock, so
// instances may be used from any threads, each by one at a time.
#pragma once

#include "platform/calendar/CalendarStore.h"
#include "platform/calendar/IcsCalendarFiles.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace corvelane::platform {

class IcsFolderCalendarStore final : public CalendarStore {
public:
    // `now` gives the DTSTAMP and LAST-MODIFIED moment of a save (Unix
    // seconds): the program's clock. Required (std::invalid_argument).
    IcsFolderCalendarStore(std::filesystem::path folder, std::function<std::int64_t()> now);

    // CORVELANE_CALENDAR_DIR when set and not empty, else "calendars" in the
    // folder of the database file.
    static std::filesystem::path defaultFolder(const std::filesystem::path& databaseFile);

    bool requestAccess(CalendarEntityKind kind) override;
    std::vector<CalendarInfo> calendars(CalendarEntityKind kind) override;
    std::vector<CalendarItem> items(CalendarEntityKind kind) override;
    std::optional<CalendarItem> item(const std::string& id) override;
    std::optional<CalendarInfo> calendar(const std::string& id) override;
    bool save(const CalendarItem& item) override;
    std::vector<UnreadableCalendarFile> unreadableFiles() const override;

    const std::filesystem::path& folder() const { return folder_; }

private:
    ics::FolderContents read();

    std::filesystem::path folder_;
    std::function<std::int64_t()> now_;
    ics::FileCache cache_;
    std::vector<UnreadableCalendarFile> unreadable_;
};

}  // namespace corvelane::platform
