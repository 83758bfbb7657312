// Reading of ISO 8601 internet date-times ("2025-06-10T08:30:00Z" or with a
// numeric offset, "2025-06-10T10:30:00+02:00") into Unix seconds. Fractions of
// a second, a missing zone designator or any other shape are refused, so a
// caller can tell a clock it cannot trust from one it can.
// Pure function, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvelane {

std::optional<std::int64_t> parseInternetDateTime(std::string_view text);

}  // namespace corvelane
