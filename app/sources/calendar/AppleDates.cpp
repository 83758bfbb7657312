/*
 * Converts between Unix seconds, date texts and local calendar fields. Parsing tries the full
 * internet form first, then the two local forms, whose digits are checked by position before the
 * time zone is applied. dateComponents builds on that parser, and unixSeconds turns its fields
 * back into a moment.
 */
#include "app/sources/calendar/AppleDates.h"

#include "core/base/InternetDateTime.h"
#include "core/base/TimeText.h"
#include "platform/LocalTime.h"

#include <ctime>

namespace corvelane {
namespace {

// Does no bounds check, so the caller must have tested the length; on failure `out` may hold a
// partial number.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

// The day must survive being formatted and read back before the time zone lookup; 24:00 is
// refused.
std::optional<std::int64_t> localMoment(int year, int month, int day, int hour, int minute) {
    if (!parseDayKey(formatDayKey({year, static_cast<unsigned>(month), static_cast<unsigned>(day)}))) {
        return std::nullopt;
    }
    if (hour > 23 || minute > 59) return std::nullopt;
    return platform::localUnixSeconds(year, month, day, hour, minute);
}

}  // namespace

std::string appleDateText(std::int64_t unixSeconds) { return utcTimeText(static_cast<std::time_t>(unixSeconds)); }

std::optional<std::int64_t> parseAppleDate(std::string_view text) {
    if (auto instant = parseInternetDateTime(text)) return instant;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // The length test comes first because the fixed positions after it are read unchecked.
    const bool date = (text.size() == 10 || text.size() == 16) && digits(text, 0, 4, year) && text[4] == '-' &&
                      digits(text, 5, 2, month) && text[7] == '-' && digits(text, 8, 2, day);
    if (!date) return std::nullopt;
    if (text.size() == 10) return localMoment(year, month, day, 0, 0);
    if (text[10] != 'T' || !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute)) {
        return std::nullopt;
    }
    return localMoment(year, month, day, hour, minute);
}

std::optional<AppleDateComponents> dateComponents(std::string_view text) {
    auto moment = parseAppleDate(text);
    if (!moment) return std::nullopt;
    const std::time_t time = static_cast<std::time_t>(*moment);
    std::tm local{};
    localtime_r(&time, &local);
    // tm counts years from 1900 and months from 0, so May 2026 arrives as 126 and 4.
    return AppleDateComponents{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

std::int64_t unixSeconds(const AppleDateComponents& components) {
    return platform::localUnixSeconds(components.year, components.month, components.day, components.hour,
                                      components.minute);
}

}  // namespace corvelane
