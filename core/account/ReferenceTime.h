// Points in time as the records kept in the secret store and in preference
// files write them: seconds since 2001-01-01 00:00:00 UTC, fraction
// included, as a double. Keeping the double itself (rather than converting
// to a coarser clock type) is what lets a session compare equal after a save
// and a load. Pure functions, any thread.
#pragma once

#include <cstdint>

namespace corvelane {

// 2001-01-01T00:00:00Z in Unix seconds.
inline constexpr std::int64_t kReferenceDateUnixSeconds = 978307200;

inline double referenceSecondsFromUnix(std::int64_t unixSeconds) {
    return static_cast<double>(unixSeconds - kReferenceDateUnixSeconds);
}

// The system clock, to the microsecond.
double referenceSecondsNow();

}  // namespace corvelane
