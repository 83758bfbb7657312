#include "platform/calendar/IcsCalendarFiles.h"

#include "platform/Utf8Repair.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace corvelane::platform::ics {
namespace fs = std::filesystem;
namespace {

bool canWrite(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    // Root passes access(W_OK) everywhere; a file with no write bit at all
    // was made read-only on purpose and stays so.
    if ((info.st_mode & 0222) == 0) return false;
    return ::access(path.c_str(), W_OK) == 0;
}

bool isIcsFile(const fs::directory_entry& entry) {
    std::error_code error;
    if (!entry.is_regular_file(error)) return false;
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.') return false;
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".ics";
}

std::vector<fs::directory_entry> sortedEntries(const fs::path& folder, const std::string& shownName) {
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(folder, error);
    if (error) throw CalendarStoreError(shownName, error.message());
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) throw CalendarStoreError(shownName, error.message());
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

std::optional<std::string> calendarName(icalcomponent* root) {
    for (icalproperty* property = icalcomponent_get_first_property(root, ICAL_X_PROPERTY); property;
         property = icalcomponent_get_next_property(root, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(property);
        const char* value = icalproperty_get_x(property);
        if (name && value && std::strcmp(name, "X-WR-CALNAME") == 0 && *value) return std::string(value);
    }
    return std::nullopt;
}

std::string trimmed(std::string text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    return text.substr(start);
}

void markKinds(CalendarSource& source) {
    bool events = false;
    bool reminders = false;
    for (const auto& file : source.files) {
        events = events || icalcomponent_get_first_component(file.root.get(), ICAL_VEVENT_COMPONENT) != nullptr;
        reminders = reminders || icalcomponent_get_first_component(file.root.get(), ICAL_VTODO_COMPONENT) != nullptr;
    }
    source.info.holdsEvents = events || !reminders;
    source.info.holdsReminders = reminders;
}

std::string textProperty(icalcomponent* component, icalproperty_kind kind) {
    icalproperty* property = icalcomponent_get_first_property(component, kind);
    if (!property) return {};
    const char* value = icalproperty_get_value_as_string(property);
    return value ? value : "";
}

bool hasProperty(icalcomponent* component, icalproperty_kind kind) {
    return icalcomponent_get_first_property(component, kind) != nullptr;
}

}  // namespace

std::optional<std::int64_t> unixTime(const icaltimetype& time) {
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
    if (time.is_date || (!icaltime_is_utc(time) && time.zone == nullptr)) {
        std::tm local{};
        local.tm_year = time.year - 1900;
        local.tm_mon = time.month - 1;
        local.tm_mday = time.day;
        local.tm_hour = time.is_date ? 0 : time.hour;
        local.tm_min = time.is_date ? 0 : time.minute;
        local.tm_sec = time.is_date ? 0 : time.second;
        local.tm_isdst = -1;
        return static_cast<std::int64_t>(std::mktime(&local));
    }
    if (icaltime_is_utc(time)) return static_cast<std::int64_t>(icaltime_as_timet(time));
    // The zone argument names the zone the fields are in, not a target.
    return static_cast<std::int64_t>(icaltime_as_timet_with_zone(time, time.zone));
}

std::string contentStamp(const fs::path& path, const std::string& bytes) {
    return path.string() + "\n" + std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
}

ParsedFile readFile(const fs::path& path, const std::string& shownName, ParseCache* cache) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) throw CalendarStoreError(shownName, std::strerror(errno));
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    if (stream.bad()) throw CalendarStoreError(shownName, "read failed");
    ParsedFile file{path, buffer.str(), nullptr};
    if (cache) {
        auto known = cache->find(path);
        if (known != cache->end() && known->second.bytes == file.bytes) return known->second;
    }
    const std::string text = repairUtf8(file.bytes);
    icalcomponent* parsed = icalparser_parse_string(text.c_str());
    if (!parsed) throw CalendarStoreError(shownName, "not an iCalendar file");
    ComponentPtr owned(parsed);
    if (icalcomponent_isa(parsed) == ICAL_VCALENDAR_COMPONENT) {
        file.root = std::shared_ptr<icalcomponent>(owned.release(), ComponentFree{});
    } else if (icalcomponent_isa(parsed) == ICAL_XROOT_COMPONENT) {
        // Several calendars in one file: keep the first.
        icalcomponent* first = icalcomponent_get_first_component(parsed, ICAL_VCALENDAR_COMPONENT);
        if (!first) throw CalendarStoreError(shownName, "not an iCalendar file");
        icalcomponent_remove_component(parsed, first);
        file.root = std::shared_ptr<icalcomponent>(first, ComponentFree{});
        file.wholeFile = false;
    } else {
        throw CalendarStoreError(shownName, "not an iCalendar file");
    }
    if (cache) (*cache)[path] = file;
    return file;
}

std::vector<CalendarSource> readFolder(const fs::path& folder, ParseCache* cache) {
    std::vector<CalendarSource> sources;
    for (const auto& entry : sortedEntries(folder, folder.filename().string())) {
        const std::string name = entry.path().filename().string();
        std::error_code error;
        if (isIcsFile(entry)) {
            CalendarSource source;
            source.path = entry.path();
            source.files.push_back(readFile(entry.path(), name, cache));
            source.info.id = name;
            source.info.title = calendarName(source.files.front().root.get()).value_or(entry.path().stem().string());
            source.info.allowsModifications = canWrite(entry.path());
            markKinds(source);
            sources.push_back(std::move(source));
        } else if (entry.is_directory(error) && !name.empty() && name[0] != '.') {
            CalendarSource source;
            source.path = entry.path();
            source.info.id = name;
            for (const auto& inner : sortedEntries(entry.path(), name)) {
                if (isIcsFile(inner)) {
                    source.files.push_back(readFile(inner.path(), name + "/" + inner.path().filename().string(), cache));
                }
            }
            std::optional<std::string> title;
            if (std::ifstream display(entry.path() / "displayname"); display) {
                std::ostringstream text;
                text << display.rdbuf();
                std::string shown = trimmed(repairUtf8(text.str()));
                if (!shown.empty()) title = shown;
            }
            for (const auto& file : source.files) {
                if (title) break;
                title = calendarName(file.root.get());
            }
            source.info.title = title.value_or(name);
            source.info.allowsModifications = canWrite(entry.path());
            markKinds(source);
            sources.push_back(std::move(source));
        }
    }
    return sources;
}

icalcomponent* findMaster(icalcomponent* root, const std::string& uid, CalendarEntityKind kind) {
    const icalcomponent_kind wanted = kind == CalendarEntityKind::event ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT;
    for (icalcomponent* component = icalcomponent_get_first_component(root, wanted); component;
         component = icalcomponent_get_next_component(root, wanted)) {
        const char* found = icalcomponent_get_uid(component);
        if (found && uid == found && !hasProperty(component, ICAL_RECURRENCEID_PROPERTY)) return component;
    }
    return nullptr;
}

icalcomponent* findFirstOverride(icalcomponent* root, icalcomponent* master) {
    const char* uid = icalcomponent_get_uid(master);
    if (!uid) return nullptr;
    const auto first = unixTime(icalcomponent_get_dtstart(master));
    if (!first) return nullptr;  // no first occurrence to override
    const icalcomponent_kind kind = icalcomponent_isa(master);
    for (icalcomponent* component = icalcomponent_get_first_component(root, kind); component;
         component = icalcomponent_get_next_component(root, kind)) {
        const char* found = icalcomponent_get_uid(component);
        if (component == master || !found || std::strcmp(found, uid) != 0) continue;
        if (!hasProperty(component, ICAL_RECURRENCEID_PROPERTY)) continue;
        if (unixTime(icalcomponent_get_recurrenceid(component)) == first) return component;
    }
    return nullptr;
}

std::optional<CalendarItem> itemFrom(icalcomponent* root, icalcomponent* master, CalendarEntityKind kind,
                                     const std::string& calendarId, const std::string& stamp) {
    const char* uid = icalcomponent_get_uid(master);
    if (!uid || !*uid) return std::nullopt;
    CalendarItem item;
    item.id = uid;
    item.calendarId = calendarId;
    item.kind = kind;
    item.stamp = stamp;
    item.recurring = hasProperty(master, ICAL_RRULE_PROPERTY) || hasProperty(master, ICAL_RDATE_PROPERTY);
    icalcomponent* shown = master;
    if (item.recurring) {
        if (icalcomponent* override = findFirstOverride(root, master)) shown = override;
    }
    item.title = textProperty(shown, ICAL_SUMMARY_PROPERTY);
    if (kind == CalendarEntityKind::event) {
        const icaltimetype start = icalcomponent_get_dtstart(shown);
        item.start = unixTime(start);
        if (!item.start) return std::nullopt;
        item.allDay = start.is_date != 0;
        if (hasProperty(shown, ICAL_DTEND_PROPERTY) || hasProperty(shown, ICAL_DURATION_PROPERTY)) {
            item.end = unixTime(icalcomponent_get_dtend(shown));
        }
    } else {
        item.completed = icalcomponent_get_status(shown) == ICAL_STATUS_COMPLETED ||
                         hasProperty(shown, ICAL_COMPLETED_PROPERTY);
        if (icalproperty* completed = icalcomponent_get_first_property(shown, ICAL_COMPLETED_PROPERTY)) {
            item.completionDate = unixTime(icalproperty_get_completed(completed));
        }
        if (hasProperty(shown, ICAL_DUE_PROPERTY)) item.due = unixTime(icalcomponent_get_due(shown));
    }
    return item;
}

std::vector<CalendarItem> itemsOf(const CalendarSource& source, CalendarEntityKind kind) {
    const icalcomponent_kind wanted = kind == CalendarEntityKind::event ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT;
    std::vector<CalendarItem> items;
    for (const auto& file : source.files) {
        icalcomponent* root = file.root.get();
        const std::string stamp = contentStamp(file.path, file.bytes);
        // Collected first: the override lookup moves the root's iterator.
        std::vector<icalcomponent*> masters;
        for (icalcomponent* component = icalcomponent_get_first_component(root, wanted); component;
             component = icalcomponent_get_next_component(root, wanted)) {
            if (!hasProperty(component, ICAL_RECURRENCEID_PROPERTY)) masters.push_back(component);
        }
        for (icalcomponent* master : masters) {
            if (auto item = itemFrom(root, master, kind, source.info.id, stamp)) {
                item->calendarTitle = source.info.title;
                items.push_back(std::move(*item));
            }
        }
    }
    return items;
}

}  // namespace corvelane::platform::ics
