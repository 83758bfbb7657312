/*
 * Keeps a map from URL text to first arrival time and judges each arrival against it, building the
 * log line in the same step.
 */
#include "app/shell/URLIntakeFilter.h"

#include <charconv>
#include <cstdio>

namespace corvelane {

std::string logTimeText(double seconds) {
    // A double's shortest fixed form has at most 309 integer digits and
    // 1074 decimals; log times are far shorter, but nothing is cut.
    char buffer[1100];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    if (result.ec != std::errc()) return std::to_string(seconds);
    return std::string(buffer, result.ptr);
}

namespace {

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

}  // namespace

URLIntakeFilter::Outcome URLIntakeFilter::intake(const std::string& url, std::string_view source, double now) {
    // Pruning comes before the lookup, so an entry found below is still inside the window. The
    // bound is strict: after a first arrival at 10.0, a repeat at 12.5 is dropped as 2.500s, while
    // one at 13.0 erases the old entry and is accepted.
    for (auto entry = firstSeen_.begin(); entry != firstSeen_.end();) {
        entry = now - entry->second < window ? std::next(entry) : firstSeen_.erase(entry);
    }
    if (const auto found = firstSeen_.find(url); found != firstSeen_.end()) {
        return {false, "丢弃重复到达 path=" + std::string(source) + " url=" + url + " 首次距今 " +
                           fixed(now - found->second, 3) + "s"};
    }
    firstSeen_.emplace(url, now);
    return {true, "入队 path=" + std::string(source) + " url=" + url + " t=" + logTimeText(now)};
}

}  // namespace corvelane
