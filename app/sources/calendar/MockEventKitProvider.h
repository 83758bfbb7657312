// A provider over fixed lists, for tests and previews: access is whatever
// the two flags say, and every read returns the lists as they are at that
// moment. The fields may be changed between calls; nothing ever fails.
// One thread at a time.
#pragma once

#include "app/sources/calendar/EventKitProvider.h"

#include <vector>

namespace corvelane {

class MockEventKitProvider final : public EventKitProvider {
public:
    MockEventKitProvider(std::vector<AppleReminderRecord> reminders, std::vector<AppleCalendarRecord> calendarEvents,
                         bool remindersAccess = true, bool calendarAccess = true)
        : reminderRecords(std::move(reminders)), calendarRecords(std::move(calendarEvents)),
          remindersAccess(remindersAccess), calendarAccess(calendarAccess) {}

    bool requestAccess(AppleSourceKind kind) override {
        return kind == AppleSourceKind::reminders ? remindersAccess : calendarAccess;
    }
    std::vector<AppleReminderRecord> reminders() override { return reminderRecords; }
    std::vector<AppleCalendarRecord> calendarEvents() override { return calendarRecords; }

    std::vector<AppleReminderRecord> reminderRecords;
    std::vector<AppleCalendarRecord> calendarRecords;
    bool remindersAccess;
    bool calendarAccess;
};

}  // namespace corvelane
