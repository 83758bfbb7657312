// The calendar the today filter reads days with: a day's start in some time
// zone, and the instant of a civil date there. Date construction is lenient
// like the platform calendar's: a day past the month's end rolls over
// (2024-02-30 is 2024-03-01). LocalTimeCalendar uses the process time zone
// (localtime_r / mktime); FixedOffsetCalendar a constant offset from UTC, so
// tests do not depend on the machine's zone. Stateless; any thread.
#pragma once

#include <ctime>
#include <optional>

namespace corvelane {

class TaskCalendar {
public:
    virtual ~TaskCalendar() = default;
    // Midnight of the given year, month (1-12) and day (1-31); absent when the
    // calendar cannot name it.
    virtual std::optional<std::time_t> date(int year, int month, int day) const = 0;
    virtual std::time_t startOfDay(std::time_t instant) const = 0;
};

class LocalTimeCalendar final : public TaskCalendar {
public:
    std::optional<std::time_t> date(int year, int month, int day) const override;
    std::time_t startOfDay(std::time_t instant) const override;
};

class FixedOffsetCalendar final : public TaskCalendar {
public:
    explicit FixedOffsetCalendar(long offsetSeconds) : offset_(offsetSeconds) {}
    std::optional<std::time_t> date(int year, int month, int day) const override;
    std::time_t startOfDay(std::time_t instant) const override;

private:
    long offset_;
};

}  // namespace corvelane
