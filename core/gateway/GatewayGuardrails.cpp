/*
 * Screens text for content the gateway should not accept, and checks dates. The screening runs its
 * checks in a fixed order and returns the first reason found, or nothing when no check matches.
 * The date functions build on each other: normalizing looks at the shape of the text, dayDate at
 * the calendar, and dateWithinWindow at the distance between two days. No state is kept between
 * calls.
 */
#include "core/gateway/GatewayGuardrails.h"

#include "core/gateway/GatewayCatalog.h"
#include "core/gateway/GatewayPayload.h"
#include "core/base/Text.h"
#include "core/base/TimeText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace corvelane::GatewayGuardrails {

namespace {

bool isASCIILetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text) {
        if (!isASCIIDigit(c)) return false;
    }
    return true;
}

// Empty pieces are kept, so "2024--05" gives three parts with an empty middle one, and an empty
// text gives one empty part. The callers rely on this to refuse stray separators.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Tab, line feed and carriage return count as ordinary text. The second range covers DEL and the
// C1 controls.
bool isControlScalar(UChar32 scalar) {
    if (scalar < 0x20) return scalar != 0x09 && scalar != 0x0A && scalar != 0x0D;
    return scalar >= 0x7F && scalar <= 0x9F;
}

std::optional<std::string> controlCharacterReason(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        UChar32 scalar;
        U8_NEXT(bytes, at, length, scalar);
        // U8_NEXT yields a negative value for malformed UTF-8, which is passed over here. The code
        // is printed without padding, so a bell character reads "U+7".
        if (scalar >= 0 && isControlScalar(scalar)) {
            char code[16];
            std::snprintf(code, sizeof code, "%X", static_cast<unsigned>(scalar));
            return std::string("control character U+") + code;
        }
    }
    return std::nullopt;
}

// Whether some run between white-space characters holds at least
// kLongTokenCharacters characters. A run of fewer bytes than that cannot, so
// only longer runs are counted by graphemes.
bool hasLongToken(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t runStart = 0;
    auto runIsLong = [&](int32_t end) {
        std::size_t runBytes = static_cast<std::size_t>(end - runStart);
        return runBytes >= kLongTokenCharacters &&
               graphemeCount(text.substr(static_cast<std::size_t>(runStart), runBytes)) >= kLongTokenCharacters;
    };
    for (int32_t at = 0; at < length;) {
        int32_t before = at;
        UChar32 scalar;
        U8_NEXT(bytes, at, length, scalar);
        if (scalar >= 0 && u_isUWhiteSpace(scalar)) {
            if (runIsLong(before)) return true;
            runStart = at;
        }
    }
    // The last run ends with the text instead of white space, so it is checked here. A text
    // without white space is one single run.
    return runIsLong(length);
}

}  // namespace

std::optional<std::string> dangerousContentReason(std::string_view text) {
    // The marker and attribute checks need lower case, so "<ScRiPt" is found as well. The later
    // two checks read the text as it was given.
    const std::string lowered = lowercasedText(text);
    for (const auto& [marker, reason] : GatewayCatalog::dangerousTagMarkers()) {
        if (lowered.find(marker) != std::string::npos) return reason;
    }
    if (containsEventAttribute(lowered)) return std::string("inline on...= event attribute");
    if (auto reason = controlCharacterReason(text)) return reason;
    if (hasLongToken(text)) {
        return "uninterrupted token of " + std::to_string(kLongTokenCharacters) + "+ characters (base64/hex blob)";
    }
    return std::nullopt;
}

// Finds "on", at least one letter, optional spaces or tabs, then "=", as in "onclick =". The "on"
// itself is matched in lower case only, so the caller lowers the text first.
bool containsEventAttribute(std::string_view text) {
    // Only ASCII takes part in a match, so bytes serve as characters: a
    // multi-byte character is never "o", "n", a letter, a space or "=".
    std::size_t at = 0;
    while (at + 1 < text.size()) {
        if (text[at] != 'o' || text[at + 1] != 'n') {
            ++at;
            continue;
        }
        std::size_t end = at + 2;
        while (end < text.size() && isASCIILetter(text[end])) ++end;
        if (end == at + 2) {
            at += 1;
            continue;
        }
        std::size_t next = end;
        while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
        if (next < text.size() && text[next] == '=') return true;
        // Skipping the whole run of letters loses nothing: any later "on" inside it would end at
        // the same place, where no "=" follows.
        at = end;
    }
    return false;
}

// Checks digits and lengths only: "2024-02-31" comes back unchanged, and whether the day exists is
// left to dayDate.
std::optional<std::string> normalizedDateKey(std::string_view text) {
    auto parts = split(text, '-');
    if (parts.size() != 3 || !allDigits(parts[0], 4) || !allDigits(parts[1], 2) || !allDigits(parts[2], 2)) {
        return std::nullopt;
    }
    return std::string(text);
}

// A text without "T" stays a plain date. Seconds are optional and must be two digits, but are
// written as zero: "2024-05-06T07:08:59" becomes "2024-05-06T07:08:00". A zone suffix is refused,
// because "59Z" is not two digits.
std::optional<std::string> normalizedDatetime(std::string_view text) {
    std::size_t separator = text.find('T');
    if (separator == std::string_view::npos) return normalizedDateKey(text);
    auto day = normalizedDateKey(text.substr(0, separator));
    if (!day) return std::nullopt;
    auto clock = split(text.substr(separator + 1), ':');
    if (clock.size() != 2 && clock.size() != 3) return std::nullopt;
    for (auto part : clock) {
        if (!allDigits(part, 2)) return std::nullopt;
    }
    return *day + "T" + std::string(clock[0]) + ":" + std::string(clock[1]) + ":00";
}

// Gives the day's midnight as seconds since 1970-01-01 in UTC, so "1970-01-02" is 86400. Days are
// a constant length here, untouched by daylight saving.
std::optional<std::int64_t> dayDate(std::string_view dayKey) {
    auto date = parseDayKey(dayKey);
    if (!date) return std::nullopt;
    std::chrono::year_month_day civil{std::chrono::year{date->year}, std::chrono::month{date->month},
                                      std::chrono::day{date->day}};
    if (!civil.ok()) return std::nullopt;
    return static_cast<std::int64_t>(std::chrono::sys_days{civil}.time_since_epoch().count()) * 86400;
}

// Counts the same distance into the past and the future, with the limit itself still inside. If
// either date cannot be read, the answer is false.
bool dateWithinWindow(std::string_view dayKey, std::string_view today) {
    auto day = dayDate(dayKey);
    auto reference = dayDate(today);
    if (!day || !reference) return false;
    std::int64_t difference = *day > *reference ? *day - *reference : *reference - *day;
    return difference <= kEventWindowSeconds;
}

}  // namespace corvelane::GatewayGuardrails
