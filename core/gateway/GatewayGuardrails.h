// The limits that a write payload must keep before the gateway stores it,
// and the pure checks behind them: sizes, hostile markup, control
// characters, long unbroken runs (encoded blobs) and the shape of event
// dates. Characters are extended grapheme clusters of the trimmed text;
// bytes are UTF-8 bytes of the canonical JSON writer's output.
// Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane::GatewayGuardrails {

inline constexpr std::size_t kBodySizeBytes = 65536;
inline constexpr std::size_t kTitleCharacters = 60;
inline constexpr std::size_t kTextCharacters = 10000;
inline constexpr std::size_t kLongTokenCharacters = 2048;
inline constexpr std::int64_t kEventWindowDays = 365;
inline constexpr std::int64_t kEventWindowSeconds = kEventWindowDays * 86400;

// The first reason the text is dangerous, in the order: a dangerous tag
// marker (lower-cased text), an inline "on…=" event attribute, a control
// character, a run without white space of kLongTokenCharacters or more.
std::optional<std::string> dangerousContentReason(std::string_view text);

// "o", "n", one or more ASCII letters, spaces or tabs, then "=", anywhere
// (also inside a longer word): "onclick =" and "connection=" match, "on="
// and "lesson=" do not. Expects lower-cased text.
bool containsEventAttribute(std::string_view text);

// The text when it is four, two and two ASCII digits joined by "-"; no range
// check.
std::optional<std::string> normalizedDateKey(std::string_view text);
// A day key alone, or a day key, "T", two-digit hours and minutes and
// optional two-digit seconds, as "yyyy-MM-ddTHH:mm:00"; no zone, fraction or
// range accepted or checked.
std::optional<std::string> normalizedDatetime(std::string_view text);

// Unix seconds of the day's start in UTC for a strict, real "yyyy-MM-dd".
std::optional<std::int64_t> dayDate(std::string_view dayKey);
// Both are real days at most kEventWindowSeconds apart.
bool dateWithinWindow(std::string_view dayKey, std::string_view today);

}  // namespace corvelane::GatewayGuardrails
