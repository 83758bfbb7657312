/*
 * Converts between instants and local midnights, once through the C library's time zone rules and
 * once by plain arithmetic on a constant offset.
 */
#include "app/shell/TaskCalendar.h"

#include <chrono>

namespace corvelane {

namespace {

constexpr long kDay = 86400;

// Rounds down where "/" rounds toward zero: -1 by 86400 gives -1, not 0, so an instant before 1970
// falls in the day it belongs to.
long floorDiv(long long value, long divisor) {
    long long quotient = value / divisor;
    if (value % divisor != 0 && ((value < 0) != (divisor < 0))) --quotient;
    return static_cast<long>(quotient);
}

}  // namespace

std::optional<std::time_t> LocalTimeCalendar::date(int year, int month, int day) const {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_isdst = -1;
    const std::time_t instant = std::mktime(&fields);
    // mktime returns -1 on failure but also for the last second of 1969, so in that year -1 is
    // accepted as an instant.
    if (instant == static_cast<std::time_t>(-1) && fields.tm_year != 69) return std::nullopt;
    return instant;
}

std::time_t LocalTimeCalendar::startOfDay(std::time_t instant) const {
    std::tm fields{};
    if (localtime_r(&instant, &fields) == nullptr) return instant;
    fields.tm_hour = 0;
    fields.tm_min = 0;
    fields.tm_sec = 0;
    // Lets mktime decide on daylight saving afresh: on a changeover day the flag at the given
    // instant may differ from midnight's.
    fields.tm_isdst = -1;
    return std::mktime(&fields);
}

std::optional<std::time_t> FixedOffsetCalendar::date(int year, int month, int day) const {
    using namespace std::chrono;
    // The first of the month, then the days on from it: the roll-over of a
    // day beyond the month's end.
    const sys_days first = year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                          std::chrono::day{1}};
    const long long days = first.time_since_epoch().count() + (day - 1);
    return static_cast<std::time_t>(days * kDay - offset_);
}

std::time_t FixedOffsetCalendar::startOfDay(std::time_t instant) const {
    const long long local = static_cast<long long>(instant) + offset_;
    // Shifts to local time, cuts to whole days and shifts back: with offset 7200, instant 79200 is
    // local 86400, day 1, and gives 79200 again.
    return static_cast<std::time_t>(static_cast<long long>(floorDiv(local, kDay)) * kDay - offset_);
}

}  // namespace corvelane
