/*
 * Derives Unix seconds from a clock by parsing the text nowISO8601 answers, so a FixedClock drives
 * texts and seconds alike.
 */
#include "core/base/Clock.h"

#include "core/base/TimeText.h"

#include <stdexcept>

namespace corvelane {

std::string SystemClock::nowISO8601() const { return currentUTCTimeText(); }

std::int64_t unixSecondsNow(const CorvelaneClock& clock) {
    const std::string text = clock.nowISO8601();
    const auto seconds = parseUTCTimeText(text);
    if (!seconds) throw std::logic_error("A clock answered a time that is not a UTC time text: " + text);
    return static_cast<std::int64_t>(*seconds);
}

// The null check runs when the function is made, not at its first call; the capture keeps the
// clock alive.
std::function<std::int64_t()> unixSecondsOf(std::shared_ptr<const CorvelaneClock> clock) {
    if (!clock) throw std::invalid_argument("A now-function needs a clock.");
    return [clock = std::move(clock)] { return unixSecondsNow(*clock); };
}

}  // namespace corvelane
