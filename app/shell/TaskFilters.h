// The today and inbox filters over tasks' date texts, offered beside the
// deep-link parsers. A date text is a plain day ("2024-03-05", read through
// the calendar, leniently) or an internet date-time with or without a
// fraction of a second (compared by its day in the calendar, not the day
// written in the text). Only `dueAt` decides "today": undated and overdue
// open tasks are in, future ones and unreadable dates out.
// Pure functions; any thread.
#pragma once

#include "app/shell/AppGroupTaskSnapshot.h"
#include "app/shell/TaskCalendar.h"
#include "core/store/Records.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

namespace TodayTaskFilter {

std::vector<AppGroupTaskSnapshot::TaskSnapshot> openTasks(const std::vector<AppGroupTaskSnapshot::TaskSnapshot>& from,
                                                          std::time_t now, const TaskCalendar& calendar);
std::vector<TaskRecord> openTasks(const std::vector<TaskRecord>& from, std::time_t now, const TaskCalendar& calendar);
bool isTodayOrOverdue(const std::optional<std::string>& date, std::time_t now, const TaskCalendar& calendar);

// The start of the date's day; absent when the text is neither form.
std::optional<std::time_t> parseDate(const std::string& text, const TaskCalendar& calendar);
// The calendar's date of a "year-month-day" text; absent unless exactly
// three numbers with year > 0, month 1-12 and day 1-31 are found.
std::optional<std::time_t> dateOnly(const std::string& text, const TaskCalendar& calendar);

}  // namespace TodayTaskFilter

namespace InboxTaskFilter {

// Open tasks without due and scheduled date, newest creation text first
// (stable among equal texts).
std::vector<TaskRecord> tasks(const std::vector<TaskRecord>& from);

}  // namespace InboxTaskFilter

}  // namespace corvelane
