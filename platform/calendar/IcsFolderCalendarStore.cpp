#include "platform/calendar/IcsFolderCalendarStore.h"

#include "platform/AtomicFile.h"
#include "platform/calendar/IcsCalendarFiles.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelane::platform {
namespace fs = std::filesystem;
using namespace ics;

namespace {

icaltimetype utcTime(std::int64_t seconds) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, icaltimezone_get_utc_timezone());
}

// A local wall-clock time with no zone: what a due date set by hand means.
icaltimetype floatingLocalTime(std::int64_t seconds, bool dateOnly) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    icaltimetype value = icaltime_null_time();
    value.year = local.tm_year + 1900;
    value.month = local.tm_mon + 1;
    value.day = local.tm_mday;
    if (dateOnly) {
        value.is_date = 1;
    } else {
        value.hour = local.tm_hour;
        value.minute = local.tm_min;
        value.second = local.tm_sec;
    }
    return value;
}

void removeAll(icalcomponent* component, icalproperty_kind kind) {
    while (icalproperty* property = icalcomponent_get_first_property(component, kind)) {
        icalcomponent_remove_property(component, property);
        icalproperty_free(property);
    }
}

void replace(icalcomponent* component, icalproperty* property) {
    removeAll(component, icalproperty_isa(property));
    icalcomponent_add_property(component, property);
}

// A new start or end in the form the old value had: a day stays a day, a
// time becomes UTC (its old zone may not be what the page meant).
icaltimetype timeLike(const icaltimetype& old, std::int64_t seconds) {
    if (old.is_date) return floatingLocalTime(seconds, true);
    return utcTime(seconds);
}

// The occurrence a save of a recurring event writes: its override, made from
// the master when the file has none yet.
icalcomponent* firstOccurrence(icalcomponent* root, icalcomponent* master) {
    if (icalcomponent* existing = findFirstOverride(root, master)) return existing;
    // Without a start there is no occurrence to single out: the item itself
    // is what the page sees, and what changes.
    icalproperty* start = icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY);
    if (!start) return master;
    icalcomponent* occurrence = icalcomponent_new_clone(master);
    removeAll(occurrence, ICAL_RRULE_PROPERTY);
    removeAll(occurrence, ICAL_RDATE_PROPERTY);
    removeAll(occurrence, ICAL_EXDATE_PROPERTY);
    removeAll(occurrence, ICAL_EXRULE_PROPERTY);
    // The recurrence id repeats the master's start exactly, zone included.
    icalproperty* id = icalproperty_new_recurrenceid(icalproperty_get_dtstart(start));
    if (icalparameter* zone = icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER)) {
        icalproperty_add_parameter(id, icalparameter_new_clone(zone));
    }
    icalcomponent_add_property(occurrence, id);
    icalcomponent_add_component(root, occurrence);
    return occurrence;
}

void applyChanges(icalcomponent* target, const CalendarItem& before, const CalendarItem& after, std::int64_t now) {
    if (after.title != before.title) replace(target, icalproperty_new_summary(after.title.c_str()));
    if (after.kind == CalendarEntityKind::event) {
        const icaltimetype oldStart = icalcomponent_get_dtstart(target);
        if (after.start && after.start != before.start) {
            replace(target, icalproperty_new_dtstart(timeLike(oldStart, *after.start)));
        }
        if (after.end && after.end != before.end) {
            removeAll(target, ICAL_DURATION_PROPERTY);
            replace(target, icalproperty_new_dtend(timeLike(oldStart, *after.end)));
        }
    } else {
        if (after.completed != before.completed || after.completionDate != before.completionDate) {
            if (after.completed) {
                replace(target, icalproperty_new_status(ICAL_STATUS_COMPLETED));
                replace(target, icalproperty_new_completed(utcTime(after.completionDate.value_or(now))));
                replace(target, icalproperty_new_percentcomplete(100));
            } else {
                replace(target, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
                removeAll(target, ICAL_COMPLETED_PROPERTY);
                removeAll(target, ICAL_PERCENTCOMPLETE_PROPERTY);
            }
        }
        if (after.due != before.due) {
            removeAll(target, ICAL_DURATION_PROPERTY);
            if (after.due) {
                replace(target, icalproperty_new_due(floatingLocalTime(*after.due, false)));
            } else {
                removeAll(target, ICAL_DUE_PROPERTY);
            }
        }
    }
    icalcomponent_set_sequence(target, icalcomponent_get_sequence(target) + 1);
    replace(target, icalproperty_new_lastmodified(utcTime(now)));
}

bool writeReplacing(const fs::path& path, const std::string& text) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    return AtomicFile::write(path, text, info.st_mode & 07777) == 0;
}

}  // namespace

IcsFolderCalendarStore::IcsFolderCalendarStore(fs::path folder, std::function<std::int64_t()> now)
    : folder_(std::move(folder)), now_(std::move(now)) {
    if (!now_) {
        now_ = [] {
            return static_cast<std::int64_t>(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count());
        };
    }
}

fs::path IcsFolderCalendarStore::defaultFolder(const fs::path& databaseFile) {
    if (const char* chosen = std::getenv("CORVELANE_CALENDAR_DIR"); chosen && *chosen) return chosen;
    return databaseFile.parent_path() / "calendars";
}

bool IcsFolderCalendarStore::requestAccess(CalendarEntityKind) {
    std::error_code error;
    return fs::is_directory(folder_, error) && ::access(folder_.c_str(), R_OK | X_OK) == 0;
}

std::vector<CalendarInfo> IcsFolderCalendarStore::calendars(CalendarEntityKind kind) {
    std::vector<CalendarInfo> found;
    for (const auto& source : readFolder(folder_, &cache_)) {
        if (kind == CalendarEntityKind::event ? source.info.holdsEvents : source.info.holdsReminders) {
            found.push_back(source.info);
        }
    }
    return found;
}

std::vector<CalendarItem> IcsFolderCalendarStore::items(CalendarEntityKind kind) {
    std::vector<CalendarItem> found;
    for (const auto& source : readFolder(folder_, &cache_)) {
        auto items = itemsOf(source, kind);
        found.insert(found.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    return found;
}

std::optional<CalendarItem> IcsFolderCalendarStore::item(const std::string& id) {
    for (const auto& source : readFolder(folder_, &cache_)) {
        for (CalendarEntityKind kind : {CalendarEntityKind::reminder, CalendarEntityKind::event}) {
            for (auto& item : itemsOf(source, kind)) {
                if (item.id == id) return std::move(item);
            }
        }
    }
    return std::nullopt;
}

std::optional<CalendarInfo> IcsFolderCalendarStore::calendar(const std::string& id) {
    for (const auto& source : readFolder(folder_, &cache_)) {
        if (source.info.id == id) return source.info;
    }
    return std::nullopt;
}

bool IcsFolderCalendarStore::save(const CalendarItem& item) {
    const auto split = item.stamp.find('\n');
    if (split == std::string::npos) return false;
    const fs::path path = item.stamp.substr(0, split);
    try {
        auto owner = calendar(item.calendarId);
        if (!owner || !owner->allowsModifications) return false;
        ParsedFile file = readFile(path, path.filename().string());
        if (contentStamp(path, file.bytes) != item.stamp || !file.wholeFile) return false;
        icalcomponent* root = file.root.get();
        icalcomponent* master = findMaster(root, item.id, item.kind);
        if (!master) return false;
        auto before = itemFrom(root, master, item.kind, item.calendarId, item.stamp);
        if (!before) return false;
        icalcomponent* target = before->recurring ? firstOccurrence(root, master) : master;
        applyChanges(target, *before, item, now_());
        char* text = icalcomponent_as_ical_string_r(root);
        if (!text) return false;
        const std::string serialised(text);
        std::free(text);
        return writeReplacing(path, serialised);
    } catch (const CalendarStoreError&) {
        return false;
    }
}

}  // namespace corvelane::platform
