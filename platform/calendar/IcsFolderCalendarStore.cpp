/*
 * Answers calendar queries and saves from a folder that is read anew for each of them. Whatever
 * needs the folder's contents first takes the libical lock, then sets up the local time memo, then
 * calls read(), which works through the file cache and replaces the list of unreadable files. A
 * save finds the item's file by its stamp, has the new bytes built in memory, and writes only
 * after its checks have passed.
 */
#include "platform/calendar/IcsFolderCalendarStore.h"

#include "platform/AtomicFile.h"
#include "platform/calendar/IcsFileAccess.h"
#include "platform/calendar/IcsItemSave.h"
#include "platform/calendar/IcsLock.h"
#include "platform/calendar/IcsTimes.h"

#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

namespace corvelane::platform {
namespace fs = std::filesystem;

IcsFolderCalendarStore::IcsFolderCalendarStore(fs::path folder, std::function<std::int64_t()> now)
    : folder_(std::move(folder)), now_(std::move(now)) {
    if (!now_) throw std::invalid_argument("A calendar folder store needs a clock.");
}

fs::path IcsFolderCalendarStore::defaultFolder(const fs::path& databaseFile) {
    if (const char* chosen = std::getenv("CORVELANE_CALENDAR_DIR"); chosen && *chosen) return chosen;
    return databaseFile.parent_path() / "calendars";
}

// Called with the lock held, as it works on cache_ and unreadable_. When readFolder throws,
// unreadable_ keeps the list of the read before.
ics::FolderContents IcsFolderCalendarStore::read() {
    ics::FolderContents contents = ics::readFolder(folder_, cache_);
    unreadable_ = contents.unreadable;
    return contents;
}

bool IcsFolderCalendarStore::requestAccess(CalendarEntityKind) {
    std::error_code error;
    // Listing the folder needs read permission, reaching the files in it search permission. A
    // missing folder gives false, not an exception.
    return fs::is_directory(folder_, error) && ::access(folder_.c_str(), R_OK | X_OK) == 0;
}

std::vector<CalendarInfo> IcsFolderCalendarStore::calendars(CalendarEntityKind kind) {
    auto lock = ics::lockLibical();
    ics::LocalTimeMemo localTimes;
    std::vector<CalendarInfo> found;
    for (const auto& source : read().sources) {
        if (kind == CalendarEntityKind::event ? source.info.holdsEvents : source.info.holdsReminders) {
            found.push_back(source.info);
        }
    }
    return found;
}

std::vector<CalendarItem> IcsFolderCalendarStore::items(CalendarEntityKind kind) {
    auto lock = ics::lockLibical();
    ics::LocalTimeMemo localTimes;
    auto contents = read();
    return ics::folderItems(contents, kind);
}

std::optional<CalendarItem> IcsFolderCalendarStore::item(const std::string& id) {
    auto lock = ics::lockLibical();
    ics::LocalTimeMemo localTimes;
    auto contents = read();
    return ics::findItem(contents, id);
}

std::optional<CalendarInfo> IcsFolderCalendarStore::calendar(const std::string& id) {
    auto lock = ics::lockLibical();
    ics::LocalTimeMemo localTimes;
    for (const auto& source : read().sources) {
        if (source.info.id == id) return source.info;
    }
    return std::nullopt;
}

// Gives what the latest read found, a save's read included; empty before the first.
std::vector<UnreadableCalendarFile> IcsFolderCalendarStore::unreadableFiles() const { return unreadable_; }

bool IcsFolderCalendarStore::save(const CalendarItem& item) {
    // The listed path is the part of the stamp before the first newline; a stamp without one names
    // no file and is refused before anything is read.
    const auto split = item.stamp.find('\n');
    if (split == std::string::npos) return false;
    const fs::path listed = item.stamp.substr(0, split);
    auto lock = ics::lockLibical();
    ics::LocalTimeMemo localTimes;
    try {
        const auto contents = read();
        const ics::CalendarFile* file = nullptr;
        for (const auto& source : contents.sources) {
            if (source.info.id != item.calendarId || !source.info.allowsModifications) continue;
            for (const auto& candidate : source.files) {
                if (candidate.path == listed) file = &candidate;
            }
        }
        // The stamp is made again from this read's bytes and must match in full, so an item read
        // before the file changed is refused.
        if (!file || !file->writable || ics::contentStamp(listed, file->content->bytes) != item.stamp) return false;
        const auto bytes = ics::savedFileBytes(file->content->bytes, file->content->layout, item, now_());
        if (!bytes) return false;
        // Asked again just before writing, as `writable` dates from the read.
        if (!ics::writableTarget(listed)) return false;
        // Written where a link points, with the mode the file has: the
        // calendar's own program keeps owning both.
        return AtomicFile::write(listed, *bytes, AtomicFile::FileMode::existingFile()) == 0;
    } catch (const CalendarStoreError&) {
        // A folder that cannot be listed refuses the save; exceptions of other types reach the
        // caller.
        return false;
    }
}

}  // namespace corvelane::platform
