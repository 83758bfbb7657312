/*
 * Sorts the workspace's tasks into overdue and today by comparing the start of each task's day
 * with the start of the current one. `group` filters the tasks, picks one date field and has
 * `parse` turn its text into a time; a task that fails a step is skipped without an error. Future
 * days parse well but fall into neither group.
 */
#include "app/shell/menubar/MenuBarTaskGrouping.h"

#include "core/services/TaskSourceCatalog.h"

#include <chrono>

namespace corvelane::MenuBarTaskGrouping {
namespace {

// The first `count` code points of UTF-8 text (a date text is ASCII; anything
// else only has to be cut without splitting a character).
std::string leadingCharacters(const std::string& text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
        // Steps over the lead byte and then its continuation bytes (10xxxxxx), so a two-byte
        // character counts once and is kept whole.
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return text.substr(0, end);
}

// Digits only, 1 to `maxDigits` of them, at `position`; advances past them.
std::optional<int> number(const std::string& text, std::size_t& position, std::size_t maxDigits) {
    // With at most 4 digits asked for by the callers, the value stays below 10000 and cannot
    // overflow.
    std::size_t start = position;
    int value = 0;
    while (position < text.size() && position - start < maxDigits && text[position] >= '0' && text[position] <= '9')
        value = value * 10 + (text[position++] - '0');
    if (position == start) return std::nullopt;
    return value;
}

// The result refers into `task`, so it is valid only as long as the task is.
const std::optional<std::string>& dayField(const TaskRecord& task) {
    if (task.dueAt) return task.dueAt;
    if (task.scheduledAt) return task.scheduledAt;
    return task.startAt;
}

}  // namespace

std::optional<std::time_t> parse(const std::string& text, const TaskCalendar& calendar) {
    // Drops a time of day: "2024-05-07T09:30" becomes "2024-05-07".
    const std::string day = leadingCharacters(text, 10);
    std::size_t position = 0;
    auto year = number(day, position, 4);
    // The length is checked before the character is read, and the increment steps past the dash.
    if (!year || position >= day.size() || day[position++] != '-') return std::nullopt;
    auto month = number(day, position, 2);
    if (!month || position >= day.size() || day[position++] != '-') return std::nullopt;
    auto dayOfMonth = number(day, position, 2);
    // Nothing may follow the day within the ten characters: "2024-5-1" reads, but "2024-5-1T0"
    // stops at position 8 of 10 and is refused.
    if (!dayOfMonth || position != day.size()) return std::nullopt;
    const std::chrono::year_month_day civil{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                            std::chrono::day(static_cast<unsigned>(*dayOfMonth))};
    // Refuses days the calendar lacks, such as 2023-02-29 or month 0, before the calendar is asked
    // for a time.
    if (*year < 1 || !civil.ok()) return std::nullopt;
    return calendar.date(*year, *month, *dayOfMonth);
}

MenuBarTaskGroups group(const std::vector<TaskRecord>& tasks, std::time_t now, const TaskCalendar& calendar) {
    const std::time_t dayStart = calendar.startOfDay(now);
    MenuBarTaskGroups groups;
    for (const auto& task : tasks) {
        if (task.deletedAt || task.status == TaskStatus::completed) continue;
        if (!TaskSourceCatalog::capabilities(task.source).supportsCompletion) continue;
        const auto& field = dayField(task);
        if (!field) continue;
        const auto day = parse(*field, calendar);
        if (!day) continue;
        if (*day < dayStart) {
            // The total counts every match while the list stops at five, so 7 overdue tasks give a
            // total of 7 and 5 copies.
            ++groups.overdueTotal;
            if (groups.overdueTasks.size() < kShownPerGroup) groups.overdueTasks.push_back(task);
        } else if (calendar.startOfDay(*day) == dayStart) {
            ++groups.todayTotal;
            if (groups.todayTasks.size() < kShownPerGroup) groups.todayTasks.push_back(task);
        }
    }
    return groups;
}

}  // namespace corvelane::MenuBarTaskGrouping
