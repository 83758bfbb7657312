/*
 * Holds calendars and items in plain lists, finds them by linear search and hands out copies, so a
 * caller changes a stored item through save. save goes through its refusals first and touches the
 * list only once they are passed.
 */
#include "platform/calendar/InMemoryCalendarStore.h"

namespace corvelane::platform {

std::vector<CalendarInfo> InMemoryCalendarStore::calendars(CalendarEntityKind kind) {
    std::vector<CalendarInfo> found;
    for (const auto& calendar : calendarList) {
        if (kind == CalendarEntityKind::event ? calendar.holdsEvents : calendar.holdsReminders) {
            found.push_back(calendar);
        }
    }
    return found;
}

std::vector<CalendarItem> InMemoryCalendarStore::items(CalendarEntityKind kind) {
    std::vector<CalendarItem> found;
    for (const auto& item : itemList) {
        if (item.kind != kind) continue;
        found.push_back(item);
        // The title is set on the returned copy only; without a matching calendar the copy keeps
        // the title it had.
        if (auto owner = calendar(item.calendarId)) found.back().calendarTitle = owner->title;
    }
    return found;
}

std::optional<CalendarItem> InMemoryCalendarStore::item(const std::string& id) {
    for (const auto& item : itemList) {
        if (item.id == id) return item;
    }
    return std::nullopt;
}

std::optional<CalendarInfo> InMemoryCalendarStore::calendar(const std::string& id) {
    for (const auto& calendar : calendarList) {
        if (calendar.id == id) return calendar;
    }
    return std::nullopt;
}

bool InMemoryCalendarStore::save(const CalendarItem& changed) {
    if (failSaves) return false;
    auto owner = calendar(changed.calendarId);
    if (!owner || !owner->allowsModifications) return false;
    for (auto& item : itemList) {
        if (item.id == changed.id) {
            // The stored item's flag decides, not the one in `changed`, so a caller cannot unlock
            // an item by sending a different flag.
            if (!item.allowsModifications) return false;
            item = changed;
            ++saveCount;
            return true;
        }
    }
    return false;
}

}  // namespace corvelane::platform
