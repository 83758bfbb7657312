// The reading side of the iCalendar folder store, shared by its reads and
// its saves: the calendars of a folder and their files, the items a file
// holds, and one item found through its file's layout without giving the
// whole file to libical.
//
// Items: each VEVENT and VTODO without RECURRENCE-ID is an item, read by
// libical from its block's text (the block's own properties, its time zones
// and the component with its overrides); every VCALENDAR block of a file is
// read. Of items sharing a UID the first in calendar, file and file order
// is the one the folder shows, whatever its kind; the others are left out.
// A file that cannot be read or holds no VCALENDAR (a zero-byte file is an
// empty calendar) is named with its reason and read no further; the other
// files are still read.
//
// Internal to platform/calendar. Run under the calendar lock (IcsLock.h).
#pragma once

#include "platform/calendar/CalendarStore.h"
#include "platform/calendar/IcsLayout.h"

#include <libical/ical.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::platform::ics {

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

// What one file's bytes give; kept while the bytes stay the same.
struct FileContent {
    std::string bytes;
    IcsLayout layout;
    // Every item of the file in file order, without its calendar's fields;
    // filled when first asked for.
    std::optional<std::vector<CalendarItem>> items;
};
using FileCache = std::map<std::filesystem::path, std::shared_ptr<FileContent>>;

struct CalendarFile {
    std::filesystem::path path;  // as listed in the folder
    std::string shownName;       // relative to the folder
    std::shared_ptr<FileContent> content;
    // A save may rewrite it: the calendar allows changes and the file (or
    // the file a link leads to) may be rewritten in its folder.
    bool writable = false;
};

struct CalendarSource {
    CalendarInfo info;
    std::filesystem::path path;
    std::vector<CalendarFile> files;
};

struct FolderContents {
    std::vector<CalendarSource> sources;
    std::vector<UnreadableCalendarFile> unreadable;
};

// Throws CalendarStoreError when the folder itself cannot be listed.
FolderContents readFolder(const std::filesystem::path& folder, FileCache& cache);

std::string contentStamp(const std::filesystem::path& path, const std::string& bytes);

// The folder's items of that kind (of both when absent), in order.
std::vector<CalendarItem> folderItems(FolderContents& contents, std::optional<CalendarEntityKind> kind);

// The item the folder shows for `id`, found through the layouts.
std::optional<CalendarItem> findItem(FolderContents& contents, const std::string& id);

std::optional<CalendarEntityKind> kindOf(const IcsComponent& component);

// One master parsed with its block's properties and time zones and its
// overrides (the block's components of its kind, UID and a RECURRENCE-ID).
struct ItemParse {
    ComponentPtr root;
    icalcomponent* master = nullptr;
    std::vector<icalcomponent*> overrides;
    std::vector<const IcsComponent*> overrideComponents;  // the same, in the layout
};
// Absent when libical does not read the pieces as exactly those components.
std::optional<ItemParse> parseItem(std::string_view bytes, const IcsBlock& block, const IcsComponent& master);

// The item a master gives: a recurring one stands for its first remaining
// occurrence (IcsTimes.h), shown by that occurrence's override when there is
// one. Absent without a UID, for an event without a start, and for a
// recurring item with no occurrence left.
std::optional<CalendarItem> itemFrom(icalcomponent* master, const std::vector<icalcomponent*>& overrides,
                                     CalendarEntityKind kind, const std::string& stamp);

}  // namespace corvelane::platform::ics
