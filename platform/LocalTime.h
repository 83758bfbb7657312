// Local wall-clock times as Unix seconds: the moment a civil date and time
// name in the process time zone (mktime, daylight saving time found by the
// zone). Pure function of the zone; any thread.
#pragma once

#include <cstdint>

namespace corvelane::platform {

std::int64_t localUnixSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace corvelane::platform
