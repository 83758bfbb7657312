/*
 * Fills a std::tm and lets mktime normalise it, so 32 January becomes 1 February.
 */
#include "platform/LocalTime.h"

#include <ctime>

namespace corvelane::platform {

std::int64_t localUnixSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    // 2024 is stored as 124, and March as 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

}  // namespace corvelane::platform
