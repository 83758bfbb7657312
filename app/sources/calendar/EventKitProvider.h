// Where the records of a pull come from: the calendar store of this machine
// (SystemEventKitProvider) or fixed lists (MockEventKitProvider).
//
// Every operation blocks its caller until the store has answered (a folder
// read, a permission check), so callers keep them off the main context and
// off the store's owning queue. Each call reads afresh; nothing is cached
// between calls. An implementation may be used by one thread at a time.
#pragma once

#include "app/sources/calendar/AppleSourceKind.h"
#include "app/sources/calendar/AppleSourceRecords.h"

#include <vector>

namespace corvelane {

class EventKitProvider {
public:
    virtual ~EventKitProvider() = default;
    // True when the kind's store may be read; a store that cannot even be
    // asked throws.
    virtual bool requestAccess(AppleSourceKind kind) = 0;
    // Every reminder, open and completed, in the store's order.
    virtual std::vector<AppleReminderRecord> reminders() = 0;
    // Every event, in the store's order.
    virtual std::vector<AppleCalendarRecord> calendarEvents() = 0;
};

}  // namespace corvelane
