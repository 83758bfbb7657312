// A now-function (Unix seconds) that always answers one moment, for the
// objects that take the program's time as a function: tests hand it where
// the program hands one that reads its clock.
#pragma once

#include <cstdint>
#include <functional>

namespace corvelane::test {

// 2026-01-01T00:00:00Z.
inline constexpr std::int64_t kFixedSeconds = 1767225600;

inline std::function<std::int64_t()> fixedSeconds(std::int64_t seconds = kFixedSeconds) {
    return [seconds] { return seconds; };
}

}  // namespace corvelane::test
