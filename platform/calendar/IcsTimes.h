// The times of calendar items: iCalendar times as Unix seconds and back, and
// which occurrence a recurring item stands for. A recurring item stands for
// its first remaining occurrence: DTSTART, the RRULE's and the RDATEs'
// occurrences in time order, the first that no EXDATE or EXRULE excludes and
// no override cancels (STATUS:CANCELLED), as libical's recurrence iterator
// gives them.
//
// Calls libical: run under the calendar lock (IcsLock.h).
#pragma once

#include <libical/ical.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvelane::platform::ics {

// While one lives on a thread, unixTime converts each local wall-clock time
// once: with TZ unset, mktime reads the zone file's status on every call,
// which costs more than the rest of reading a calendar of all-day events.
// Lives for one store operation, so a change of the zone between operations
// is seen. Not shared between threads.
class LocalTimeMemo {
public:
    LocalTimeMemo();
    ~LocalTimeMemo();
    LocalTimeMemo(const LocalTimeMemo&) = delete;
    LocalTimeMemo& operator=(const LocalTimeMemo&) = delete;

    static std::int64_t localSeconds(int year, int month, int day, int hour, int minute, int second);

private:
    LocalTimeMemo* previous_;
    std::unordered_map<std::int64_t, std::int64_t> seconds_;
};

// Unix seconds of a time: DATE as local midnight, floating as local time.
std::optional<std::int64_t> unixTime(const icaltimetype& time);

icaltimetype utcTime(std::int64_t seconds);
// A local wall-clock time, or day, with no zone.
icaltimetype floatingLocalTime(std::int64_t seconds, bool dateOnly);
// `seconds` in the form `like` has: a day, UTC, its zone, or floating.
icaltimetype timeInFormOf(const icaltimetype& like, std::int64_t seconds);

// Absent when the master has no start, or nothing is left of it within its
// first 10,000 occurrences.
std::optional<icaltimetype> firstRemainingOccurrence(icalcomponent* master,
                                                     const std::vector<icalcomponent*>& overrides);

// `other` (the master's end or due time) moved as far as the master's
// `start` moves to `occurrence`, kept in its own form: by wall-clock time
// when the three share a form, else by elapsed seconds.
icaltimetype movedWith(const icaltimetype& start, const icaltimetype& other, const icaltimetype& occurrence);

// Unix seconds of an override's RECURRENCE-ID, its TZID read as a start's is.
std::optional<std::int64_t> recurrenceIdTime(icalcomponent* component);

// The overrides among `overrides` whose RECURRENCE-ID names `occurrence`.
std::vector<icalcomponent*> overridesOf(const std::vector<icalcomponent*>& overrides,
                                        const icaltimetype& occurrence);

}  // namespace corvelane::platform::ics
