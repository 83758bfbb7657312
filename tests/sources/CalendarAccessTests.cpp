// The source's permission rule over a provider with fixed lists.
#include "app/sources/calendar/EventKitSource.h"
#include "app/sources/calendar/EventKitSourceError.h"
#include "app/sources/calendar/MockEventKitProvider.h"

#include <gtest/gtest.h>

#include <memory>

namespace corvelane {
namespace {

// Checks that EventKitSource asks its provider for access separately for reminders and for events,
// and turns a refusal into a typed error. The mock returns these two records unchanged, so a pull
// can be compared whole.
const AppleReminderRecord kReminder{"r1", "Inbox", "Call", true, "2026-01-02T03:04:05Z"};
const AppleCalendarRecord kEvent{"e1", "Work", "Standup", "2026-03-01T09:00:00Z", "2026-03-01T09:15:00Z"};

TEST(CalendarAccessSource, RefusedKindFailsAndTheOtherStillPulls) {
    auto provider = std::make_shared<MockEventKitProvider>(std::vector{kReminder}, std::vector{kEvent}, false, true);
    EventKitSource source(provider);
    try {
        source.pullReminders();
        FAIL() << "reminders were pulled without access";
    } catch (const EventKitSourceError& error) {
        EXPECT_EQ(error, EventKitSourceError::accessDenied(AppleSourceKind::reminders));
        EXPECT_EQ(error.describe(), "accessDenied(Corvelane.AppleSourceKind.reminders)");
    }
    EXPECT_EQ(source.pullCalendarEvents(), std::vector{kEvent});

    // The source shares this provider, so flipping the flags after construction must change the
    // next pull. Access is therefore looked up for each pull, not remembered from the first.
    provider->remindersAccess = true;
    provider->calendarAccess = false;
    EXPECT_EQ(source.pullReminders(), std::vector{kReminder});
    try {
        source.pullCalendarEvents();
        FAIL() << "events were pulled without access";
    } catch (const EventKitSourceError& error) {
        EXPECT_EQ(error.describe(), "accessDenied(Corvelane.AppleSourceKind.calendar)");
    }
}

// An empty list must come back as an empty result and not as an error, so callers can tell it from
// a refusal.
TEST(CalendarAccessSource, EmptyListsAreNotFailures) {
    EventKitSource source(std::make_shared<MockEventKitProvider>(std::vector<AppleReminderRecord>{},
                                                                 std::vector<AppleCalendarRecord>{}));
    EXPECT_TRUE(source.pullReminders().empty());
    EXPECT_TRUE(source.pullCalendarEvents().empty());
}

TEST(CalendarAccessSource, ErrorTextsAndKinds) {
    // The provider's text is shown quoted, with inner quotes escaped by a backslash.
    EXPECT_EQ(EventKitSourceError::provider("a \"b\".ics: bad").describe(), "provider(\"a \\\"b\\\".ics: bad\")");
    EXPECT_EQ(EventKitSourceError::unavailable(AppleSourceKind::calendar).describe(),
              "unavailable(Corvelane.AppleSourceKind.calendar)");
    EXPECT_FALSE(EventKitSourceError::provider("x") == EventKitSourceError::provider("y"));
    EXPECT_EQ(appleSourceKindFromRawValue("calendar"), AppleSourceKind::calendar);
    EXPECT_EQ(appleSourceKindFromRawValue("reminders"), AppleSourceKind::reminders);
    // Raw values match by exact case, so a capital C gives nothing.
    EXPECT_EQ(appleSourceKindFromRawValue("Calendar"), std::nullopt);
}

}  // namespace
}  // namespace corvelane
