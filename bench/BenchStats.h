// Timing helpers the benchmark programs share, so that they all read a
// median and a clock the same way.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace corvelane::bench {

// The middle value; with an even count, the mean of the two middle values.
// Needs at least one value.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace corvelane::bench
