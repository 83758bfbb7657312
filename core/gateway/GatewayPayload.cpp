/*
 * Reads typed values out of a tool payload and lower-cases text for comparison. All the readers
 * look a key up through value, and string and optional are built on text, so they share one type
 * check and one trimming rule and differ only in how they report absent or empty text.
 */
#include "core/gateway/GatewayPayload.h"

#include "core/base/Text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cmath>

namespace corvelane {

namespace PayloadReader {

// The pointer leads into the payload itself and must not outlive it. A key that holds JSON null is
// found, so contains is true for it while text is absent.
const nlohmann::json* value(const GatewayPayload& payload, std::string_view key) {
    if (!payload.is_object()) return nullptr;
    auto found = payload.find(key);
    return found == payload.end() ? nullptr : &*found;
}

bool contains(const GatewayPayload& payload, std::string_view key) { return value(payload, key) != nullptr; }

std::optional<std::string> text(const GatewayPayload& payload, std::string_view key) {
    const nlohmann::json* found = value(payload, key);
    if (found == nullptr || !found->is_string()) return std::nullopt;
    return trimmed(found->get_ref<const std::string&>());
}

std::string string(const GatewayPayload& payload, std::string_view key) {
    return text(payload, key).value_or(std::string());
}

std::optional<std::string> optional(const GatewayPayload& payload, std::string_view key) {
    std::optional<std::string> read = text(payload, key);
    if (read && read->empty()) return std::nullopt;
    return read;
}

std::optional<std::int64_t> integer(const GatewayPayload& payload, std::string_view key) {
    const nlohmann::json* found = value(payload, key);
    if (found == nullptr) return std::nullopt;
    if (found->is_number_integer()) return found->get<std::int64_t>();
    if (found->is_number_unsigned()) {
        auto unsignedValue = found->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) return INT64_MAX;
        return static_cast<std::int64_t>(unsignedValue);
    }
    // The range and fraction checks come before the cast, which is undefined for NaN or a value
    // out of range. 3.0 reads as 3; 3.5 and 1e19 read as absent.
    if (found->is_number_float()) {
        double number = found->get<double>();
        // 2^63 is the first double above the 64-bit range.
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

bool isTrue(const GatewayPayload& payload, std::string_view key) {
    const nlohmann::json* found = value(payload, key);
    // The type is checked first because get<bool> throws on any other type; 1 and "true" give
    // false.
    return found != nullptr && found->is_boolean() && found->get<bool>();
}

}  // namespace PayloadReader

std::string lowercasedText(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

}  // namespace corvelane
