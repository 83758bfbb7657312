#include "core/base/InternetDateTime.h"

#include "core/base/TimeText.h"

#include <string>

namespace corvelane {

namespace {

bool twoDigits(std::string_view text, std::size_t at, int& out) {
    const char high = text[at];
    const char low = text[at + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9') return false;
    out = (high - '0') * 10 + (low - '0');
    return true;
}

}  // namespace

std::optional<std::int64_t> parseInternetDateTime(std::string_view text) {
    constexpr std::size_t kDateTimeLength = 19;  // yyyy-MM-ddTHH:mm:ss
    if (text.size() <= kDateTimeLength) return std::nullopt;
    // The civil part is validated by the store's own UTC reader; only the
    // zone designator is read here.
    auto civil = parseUTCTimeText(std::string(text.substr(0, kDateTimeLength)) + "Z");
    if (!civil) return std::nullopt;
    const std::int64_t local = static_cast<std::int64_t>(*civil);

    const std::string_view zone = text.substr(kDateTimeLength);
    if (zone == "Z") return local;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
    int hours = 0;
    int minutes = 0;
    if (!twoDigits(zone, 1, hours) || !twoDigits(zone, 4, minutes) || hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    const std::int64_t offset = hours * 3600 + minutes * 60;
    // A positive offset names a local time ahead of UTC.
    return zone[0] == '+' ? local - offset : local + offset;
}

}  // namespace corvelane
