/*
 * Converts between Unix seconds, UTC time texts and day keys. Reading goes from cheap to strict:
 * length and separators, then digits, then the calendar, and a failure at any stage gives an
 * absent result. Only localDayKey depends on the process time zone.
 */
#include "core/base/TimeText.h"

#include <chrono>
#include <cstdio>

namespace corvelane {

namespace {

// The caller must have checked the length, since the text is indexed without a bounds check. Signs
// and spaces are refused, and `out` is written only on success. Callers ask for at most four
// digits, so the int cannot overflow.
bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

std::string utcTimeText(std::time_t seconds) {
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    // Room for six fields at full int width: 6 × 11 characters, 6 separators and the terminator
    // make 73.
    char buffer[80];
    // std::tm counts years from 1900 and months from 0, hence the offsets.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return buffer;
}

std::string currentUTCTimeText() { return utcTimeText(std::time(nullptr)); }

std::int64_t currentUnixMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<std::time_t> parseUTCTimeText(std::string_view text) {
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    int year, month, day, hour, minute, second;
    if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) ||
        !readDigits(text, 8, 2, day) || !readDigits(text, 11, 2, hour) ||
        !readDigits(text, 14, 2, minute) || !readDigits(text, 17, 2, second)) {
        return std::nullopt;
    }
    using namespace std::chrono;
    year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                        std::chrono::day{static_cast<unsigned>(day)}};
    // ok() refuses days the month lacks, such as 2026-02-30. A leap second written as 60 is
    // refused too.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    auto days = sys_days{date}.time_since_epoch().count();
    // The day count is widened before multiplying, because past day 24855 the product no longer
    // fits 32 bits. For 1970-01-02T00:01:00Z it is 1 × 86400 + 60 = 86460.
    return static_cast<std::time_t>(days) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string localDayKey(std::time_t seconds) {
    std::tm parts{};
    ::localtime_r(&seconds, &parts);
    return formatDayKey({parts.tm_year + 1900, static_cast<unsigned>(parts.tm_mon + 1),
                         static_cast<unsigned>(parts.tm_mday)});
}

std::optional<CivilDate> parseDayKey(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int year, month, day;
    if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) ||
        !readDigits(text, 8, 2, day)) {
        return std::nullopt;
    }
    std::chrono::year_month_day date{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok()) return std::nullopt;
    return CivilDate{year, static_cast<unsigned>(month), static_cast<unsigned>(day)};
}

// Does not check the date: parseDayKey reads the result back only for a valid date with a year
// from 0 to 9999. {2026, 3, 7} gives "2026-03-07".
std::string formatDayKey(const CivilDate& date) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", date.year, date.month, date.day);
    return buffer;
}

}  // namespace corvelane
