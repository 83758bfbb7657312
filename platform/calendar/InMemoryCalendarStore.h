// A calendar store held in memory, for tests: calendars and items as given,
// access granted per kind by two knobs, saves that fail on demand, and the
// unreadable files a read reports as given. A save to a calendar or an item
// that refuses modifications fails too. One thread at a time.
#pragma once

#include "platform/calendar/CalendarStore.h"

#include <vector>

namespace corvelane::platform {

class InMemoryCalendarStore final : public CalendarStore {
public:
    InMemoryCalendarStore(std::vector<CalendarInfo> calendars, std::vector<CalendarItem> items)
        : calendarList(std::move(calendars)), itemList(std::move(items)) {}

    bool requestAccess(CalendarEntityKind kind) override {
        return kind == CalendarEntityKind::event ? eventAccess : reminderAccess;
    }
    std::vector<CalendarInfo> calendars(CalendarEntityKind kind) override;
    std::vector<CalendarItem> items(CalendarEntityKind kind) override;
    std::optional<CalendarItem> item(const std::string& id) override;
    std::optional<CalendarInfo> calendar(const std::string& id) override;
    bool save(const CalendarItem& item) override;
    std::vector<UnreadableCalendarFile> unreadableFiles() const override { return unreadable; }

    std::vector<CalendarInfo> calendarList;
    std::vector<CalendarItem> itemList;
    bool eventAccess = true;
    bool reminderAccess = true;
    bool failSaves = false;
    std::vector<UnreadableCalendarFile> unreadable;
    int saveCount = 0;
};

}  // namespace corvelane::platform
