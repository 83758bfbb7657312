// RecurrencePolicy: what the next instance of a recurring task looks like.
//
// A task's `recurrence` holds a rule in a small subset of the iCalendar RRULE
// syntax. Only FREQ (DAILY, WEEKLY, MONTHLY, YEARLY), INTERVAL and UNTIL take
// part in the date arithmetic; every other part (BYDAY, COUNT, ...) is kept in
// the normalised text that the next instance carries, and otherwise ignored.
//
// All arithmetic is on civil dates of the Gregorian calendar, so a day on
// which the clocks change is one day like any other; the time zone only
// decides which day "today" is (the process time zone, as localtime_r sees it).
//
// Pure functions without state; any thread. Nothing throws: every failure is
// an absent result.
#pragma once

#include "core/store/Records.h"

#include <ctime>
#include <optional>
#include <string>

namespace corvelane::RecurrencePolicy {

// The canonical form of a rule text: trimmed, an optional "repeat::" and then
// an optional "🔁" prefix removed, "RRULE:" followed by the upper-cased parts
// in their order. Absent when the text holds no FREQ of the four frequencies.
std::optional<std::string> normalizedRule(const std::optional<std::string>& text);

// The fields of the task's next instance, or absent when the task does not
// recur or has no further instance. The next occurrence is at least one step
// after the task's own date (due, else scheduled, else start, else today) and
// strictly after today's day; one that lies after UNTIL ends the series. The
// three dates move by the same number of days, keeping their time parts as
// text; checked checklist lines of the description are unchecked.
std::optional<TaskFields> nextInstanceFields(const TaskFields& from, std::time_t today);

}  // namespace corvelane::RecurrencePolicy
