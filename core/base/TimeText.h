// Time and day texts shared by the store and everything above it.
// Store times are UTC "yyyy-MM-ddTHH:mm:ssZ" (20 characters); day keys are
// "yyyy-MM-dd" in the process time zone. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

// The 20-character UTC text of a Unix time.
std::string utcTimeText(std::time_t seconds);
// The 20-character UTC text of the current time.
std::string currentUTCTimeText();
// Milliseconds since the Unix epoch, from the system clock.
std::int64_t currentUnixMilliseconds();

// Reads "yyyy-MM-ddTHH:mm:ssZ" (exactly 20 characters, a valid civil date and
// time) into Unix seconds; anything else is absent.
std::optional<std::time_t> parseUTCTimeText(std::string_view text);

// "yyyy-MM-dd" of the given instant in the process time zone.
std::string localDayKey(std::time_t seconds);

// Reads a strict "yyyy-MM-dd" civil date; anything else is absent.
struct CivilDate {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    bool operator==(const CivilDate&) const = default;
};
std::optional<CivilDate> parseDayKey(std::string_view text);
std::string formatDayKey(const CivilDate& date);

}  // namespace corvelane
