// The reading side of the iCalendar folder store, shared by its reads and
// its saves: finding the calendars of a folder, parsing their files (RAII over
// libical's components) and turning components into CalendarItems.
// Internal to platform/calendar. One thread at a time.
#pragma once

#include "platform/calendar/CalendarStore.h"

#include <libical/ical.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvelane::platform::ics {

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

struct ParsedFile {
    std::filesystem::path path;
    std::string bytes;  // as read, before repair
    // A VCALENDAR. Shared between reads of unchanged bytes; a save works on
    // a parse of its own.
    std::shared_ptr<icalcomponent> root;
    // False when the file holds further calendars after `root`: rewriting it
    // from `root` alone would lose them.
    bool wholeFile = true;
};

// Parses kept by file, reused only while a file's bytes stay the same: every
// read still reads every file, and what it returns is what the bytes say.
using ParseCache = std::map<std::filesystem::path, ParsedFile>;

struct CalendarSource {
    CalendarInfo info;
    std::filesystem::path path;
    std::vector<ParsedFile> files;
};

// Every calendar of the folder, files parsed. Throws CalendarStoreError
// naming the file (relative to the folder) that cannot be read or parsed.
std::vector<CalendarSource> readFolder(const std::filesystem::path& folder, ParseCache* cache = nullptr);

// Reads and parses one file; throws CalendarStoreError with `shownName`.
ParsedFile readFile(const std::filesystem::path& path, const std::string& shownName, ParseCache* cache = nullptr);

std::string contentStamp(const std::filesystem::path& path, const std::string& bytes);

// The items of one kind of a calendar, in file order.
std::vector<CalendarItem> itemsOf(const CalendarSource& source, CalendarEntityKind kind);

// The master component (no RECURRENCE-ID) of that UID and kind in the file.
icalcomponent* findMaster(icalcomponent* root, const std::string& uid, CalendarEntityKind kind);
// The override of the master's first occurrence; null when there is none.
icalcomponent* findFirstOverride(icalcomponent* root, icalcomponent* master);
// The item one component (master, with its first occurrence's override) gives.
std::optional<CalendarItem> itemFrom(icalcomponent* root, icalcomponent* master, CalendarEntityKind kind,
                                     const std::string& calendarId, const std::string& stamp);

// Unix seconds of a time: DATE as local midnight, floating as local time.
std::optional<std::int64_t> unixTime(const icaltimetype& time);

}  // namespace corvelane::platform::ics
