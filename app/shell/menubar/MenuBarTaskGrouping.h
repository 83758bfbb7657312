// Which of the workspace's tasks the menu-bar menu lists: the open tasks whose
// day lies before today (overdue) and those whose day is today, each in the
// model's order, at most five shown per group beside the full count. A task's
// day is the first ten characters of its first set date field (`dueAt`, then
// `scheduledAt`, then `startAt`) read as "yyyy-MM-dd" in the calendar's zone;
// the first set field decides even when it does not read, so such a task is
// in no group. Deleted and completed tasks, and tasks of sources that cannot
// be completed from here, are never listed.
// Pure functions; any thread.
#pragma once

#include "app/shell/TaskCalendar.h"
#include "core/store/Records.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

struct MenuBarTaskGroups {
    std::vector<TaskRecord> overdueTasks;
    std::vector<TaskRecord> todayTasks;
    std::int64_t overdueTotal = 0;
    std::int64_t todayTotal = 0;

    bool operator==(const MenuBarTaskGroups&) const = default;
};

namespace MenuBarTaskGrouping {

inline constexpr std::size_t kShownPerGroup = 5;

MenuBarTaskGroups group(const std::vector<TaskRecord>& tasks, std::time_t now, const TaskCalendar& calendar);

// The start of the day the text's first ten characters name; absent when they
// are not a real "yyyy-MM-dd" day (month 1-12, a day the month has).
std::optional<std::time_t> parse(const std::string& text, const TaskCalendar& calendar);

}  // namespace MenuBarTaskGrouping

}  // namespace corvelane
