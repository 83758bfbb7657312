// The date texts of calendar and reminder records and of the page's
// write-back requests. Record times are UTC texts "yyyy-MM-ddTHH:mm:ssZ";
// the page may also send a local day ("2026-05-01", local midnight) or a
// local minute ("2026-05-01T09:30"). Local means the process time zone.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

// The record text of a moment.
std::string appleDateText(std::int64_t unixSeconds);

// An internet date-time (seconds and a zone designator, "Z" or an offset);
// else exactly "yyyy-MM-dd" as local midnight; else exactly
// "yyyy-MM-ddTHH:mm" in local time. Anything else is absent.
std::optional<std::int64_t> parseAppleDate(std::string_view text);

// A moment as the local calendar shows it, to the minute.
struct AppleDateComponents {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    bool operator==(const AppleDateComponents&) const = default;
};

std::optional<AppleDateComponents> dateComponents(std::string_view text);
// The local moment the components name (seconds zero).
std::int64_t unixSeconds(const AppleDateComponents& components);

}  // namespace corvelane
