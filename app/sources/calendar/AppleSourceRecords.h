// The plain records one pull of the system stores yields: one reminder or one
// event, with every moment already written as a UTC text ending in "Z"
// ("2026-01-02T03:04:05Z"), so that the import compares and stores texts only.
// Plain values; any thread.
#pragma once

#include <optional>
#include <string>

namespace corvelane {

struct AppleReminderRecord {
    std::string id;     // the item's identifier in its store
    std::string list;   // title of its reminder list
    std::string title;
    bool completed = false;
    // Absent when the reminder has no due date.
    std::optional<std::string> dueAt;
    bool operator==(const AppleReminderRecord&) const = default;
};

struct AppleCalendarRecord {
    std::string id;
    std::string calendar;  // title of its calendar
    std::string title;
    std::string startAt;
    // The system provider always sets it: an all-day event ends a day before
    // its exclusive end date, an event without end ends at its start.
    std::optional<std::string> endAt;
    bool operator==(const AppleCalendarRecord&) const = default;
};

}  // namespace corvelane
