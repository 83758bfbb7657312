// Drops a deep link that arrives again within 3 seconds of its first arrival:
// the desktop may hand one activation's URL both to the launch and to the
// running instance. The window counts from the first arrival (a repeat does
// not refresh it); entries are pruned on each intake, not on a timer. Also
// writes the intake's log lines. Times are seconds on one monotonic clock.
// Main thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace corvelane {

// A time of a log line: seconds as a plain decimal fraction in the shortest
// form that reads back to the same value ("1767182400.25", "10"; never an
// exponent).
std::string logTimeText(double seconds);

class URLIntakeFilter {
public:
    static constexpr double window = 3.0;

    struct Outcome {
        bool accepted;
        std::string logLine;
    };

    // `source`: the label of the path the URL came by, e.g. "app-open-delegate".
    Outcome intake(const std::string& url, std::string_view source, double now);

    std::size_t rememberedCount() const { return firstSeen_.size(); }

private:
    std::map<std::string, double> firstSeen_;
};

}  // namespace corvelane
