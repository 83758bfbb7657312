/*
 * Selects the tasks for the today list and the inbox from their status and date texts. For today,
 * a date text is parsed to the start of its day in the given calendar and compared with the start
 * of the current day. The inbox only asks whether dates are present, and then sorts.
 */
#include "app/shell/TaskFilters.h"

#include "core/base/InternetDateTime.h"
#include "core/base/Text.h"

#include <algorithm>
#include <cstdint>

namespace corvelane {

namespace TodayTaskFilter {

namespace {

// Accepts digits with an optional leading "+": "+5" is 5, while "+" alone and an empty piece are
// refused.
std::optional<long long> wholeNumber(const std::string& piece) {
    std::size_t start = piece.size() > 1 && piece[0] == '+' ? 1 : 0;
    if (start == piece.size()) return std::nullopt;
    long long value = 0;
    for (std::size_t i = start; i < piece.size(); ++i) {
        if (piece[i] < '0' || piece[i] > '9') return std::nullopt;
        // Tested before multiplying, so that value * 10 + 9 still fits.
        if (value > (INT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + (piece[i] - '0');
    }
    return value;
}

// An internet date-time whose seconds may carry a fraction: the fraction is
// dropped (the day is all that counts) and the rest read strictly.
std::optional<std::int64_t> internetDateTime(const std::string& text) {
    if (auto whole = parseInternetDateTime(text)) return whole;
    // The first 19 characters run up to the seconds, so a fraction's point stands at index 19:
    // "2024-05-01T10:00:00.250Z" is read as "2024-05-01T10:00:00Z". A point without digits is
    // refused.
    if (text.size() > 20 && text[19] == '.') {
        std::size_t end = 20;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end == 20) return std::nullopt;
        return parseInternetDateTime(text.substr(0, 19) + text.substr(end));
    }
    return std::nullopt;
}

// Serves both task types, which need only status and dueAt in common; the input order is kept.
template <typename Task>
std::vector<Task> openOnOrBefore(const std::vector<Task>& from, std::time_t now, const TaskCalendar& calendar) {
    std::vector<Task> kept;
    for (const auto& task : from) {
        if (task.status == TaskStatus::completed) continue;
        if (isTodayOrOverdue(task.dueAt, now, calendar)) kept.push_back(task);
    }
    return kept;
}

}  // namespace

// Splits at "-" and skips pieces that are empty or not numbers; exactly three numbers must remain,
// taken as year, month and day. The ranges are checked before the casts to int. Day 31 passes for
// any month, and the calendar rolls it over.
std::optional<std::time_t> dateOnly(const std::string& text, const TaskCalendar& calendar) {
    std::vector<long long> numbers;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find('-', start);
        const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty()) {
            if (auto number = wholeNumber(piece)) numbers.push_back(*number);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (numbers.size() != 3) return std::nullopt;
    const long long year = numbers[0], month = numbers[1], day = numbers[2];
    if (year <= 0 || year > 999999 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    return calendar.date(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

std::optional<std::time_t> parseDate(const std::string& text, const TaskCalendar& calendar) {
    if (graphemeCount(text) == 10) {
        if (auto day = dateOnly(text, calendar)) return calendar.startOfDay(*day);
    }
    // Also reached when a ten-character text is no plain date. The day is the calendar's, not the
    // text's: "2024-05-01T23:30:00Z" at offset 7200 falls on 2 May.
    if (auto instant = internetDateTime(text)) return calendar.startOfDay(static_cast<std::time_t>(*instant));
    return std::nullopt;
}

// A task without a date counts as due today, but one whose date cannot be read is left out. Both
// sides are day starts, so something due later today still passes.
bool isTodayOrOverdue(const std::optional<std::string>& date, std::time_t now, const TaskCalendar& calendar) {
    if (!date || date->empty()) return true;
    const auto day = parseDate(*date, calendar);
    if (!day) return false;
    return *day <= calendar.startOfDay(now);
}

std::vector<AppGroupTaskSnapshot::TaskSnapshot> openTasks(const std::vector<AppGroupTaskSnapshot::TaskSnapshot>& from,
                                                          std::time_t now, const TaskCalendar& calendar) {
    return openOnOrBefore(from, now, calendar);
}

std::vector<TaskRecord> openTasks(const std::vector<TaskRecord>& from, std::time_t now, const TaskCalendar& calendar) {
    return openOnOrBefore(from, now, calendar);
}

}  // namespace TodayTaskFilter

namespace InboxTaskFilter {

std::vector<TaskRecord> tasks(const std::vector<TaskRecord>& from) {
    std::vector<TaskRecord> kept;
    for (const auto& task : from) {
        // Stricter than the today filter, which drops only completed tasks.
        if (task.status != TaskStatus::open) continue;
        if (task.dueAt && !task.dueAt->empty()) continue;
        if (task.scheduledAt && !task.scheduledAt->empty()) continue;
        kept.push_back(task);
    }
    // Largest createdAt first; equal values keep their input order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const TaskRecord& a, const TaskRecord& b) { return a.createdAt > b.createdAt; });
    return kept;
}

}  // namespace InboxTaskFilter

}  // namespace corvelane
