// The source the bridge and the workspace model pull reminders and events
// through: it asks its provider for access to the kind first and refuses with
// EventKitSourceError::accessDenied when access is not granted, so nothing is
// read from a store the user has not opened to the application.
//
// Owns its provider (shared, so copies of the source pull through the same
// one). Blocks like the provider; one thread at a time.
#pragma once

#include "app/sources/calendar/EventKitProvider.h"

#include <memory>
#include <vector>

namespace corvelane {

class EventKitSource {
public:
    explicit EventKitSource(std::shared_ptr<EventKitProvider> provider) : provider_(std::move(provider)) {}

    // Throws EventKitSourceError::accessDenied(reminders) when refused; a
    // failure of the access request itself passes through unchanged.
    std::vector<AppleReminderRecord> pullReminders();
    // The same for the calendar kind.
    std::vector<AppleCalendarRecord> pullCalendarEvents();

    EventKitProvider& provider() const { return *provider_; }

private:
    std::shared_ptr<EventKitProvider> provider_;
};

}  // namespace corvelane
