/*
 * Both pulls ask first and read second on the same provider, so a refusal throws before the store
 * is read, and whatever either provider call throws leaves here untranslated.
 */
#include "app/sources/calendar/EventKitSource.h"

#include "app/sources/calendar/EventKitSourceError.h"

namespace corvelane {

std::vector<AppleReminderRecord> EventKitSource::pullReminders() {
    if (!provider_->requestAccess(AppleSourceKind::reminders)) {
        throw EventKitSourceError::accessDenied(AppleSourceKind::reminders);
    }
    return provider_->reminders();
}

std::vector<AppleCalendarRecord> EventKitSource::pullCalendarEvents() {
    if (!provider_->requestAccess(AppleSourceKind::calendar)) {
        throw EventKitSourceError::accessDenied(AppleSourceKind::calendar);
    }
    return provider_->calendarEvents();
}

}  // namespace corvelane
