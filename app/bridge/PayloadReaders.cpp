/*
 * Turns loosely typed JSON members into C++ values and treats what does not fit as missing. Each
 * keyed reader looks its key up through one helper, then branches on the JSON type: numbers and
 * booleans convert directly, while strings asked for as numbers go through the text form into a
 * parser that must consume the whole text. Doubles and integers take separate paths, because a
 * 64-bit integer does not always survive a trip through a double. Nothing is kept between calls,
 * but some functions return references to their arguments, which must outlive the result.
 */
#include "app/bridge/PayloadReaders.h"

#include "core/base/CanonicalJSON.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace corvelane::BridgePayload {

namespace {

// Null means a missing key or a payload that is no object. A key holding JSON null gives a pointer
// to that null value, so callers test for both. The pointer is good only while the payload lives
// unchanged.
const nlohmann::json* member(const nlohmann::json& payload, const std::string& key) {
    if (!payload.is_object()) return nullptr;
    auto found = payload.find(key);
    if (found == payload.end()) return nullptr;
    return &*found;
}

// Finite numbers (booleans as 1 and 0) as doubles; absent for the rest.
std::optional<double> numberValue(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (!value.is_number()) return std::nullopt;
    // Integers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992. The
    // integer readers avoid this.
    double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

// The sign and the "0x" are taken off by hand because from_chars accepts neither a leading "+" nor
// a hexadecimal prefix. "-0x1F" becomes "1F" read as hexadecimal, 31, and is returned as -31.
std::optional<double> parseDouble(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    auto format = std::chars_format::general;
    // The size test leaves a bare "0x" to the decimal form, which stops after the "0" and so is
    // refused below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        format = std::chars_format::hex;
    }
    // from_chars takes a sign of its own; one sign is all the form allows.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value, format);
    // Both halves matter: "1e999" fails with a range error, while "12px" parses but stops before
    // the end.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    // from_chars reads the words "inf" and "nan" successfully, so they have to be refused here.
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

// from_chars takes a "-" but no "+", so only the plus is removed. The minus stays in the parsed
// text because the lowest value, -9223372036854775808, has no positive counterpart to negate.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;  // one sign only
    }
    bool negative = !text.empty() && text.front() == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::int64_t value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The text is known to be all digits by now, so what fails here is overflow, such as
    // "9223372036854775808".
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// The integer part of a number, absent outside the 64-bit range.
std::optional<std::int64_t> integerPart(const nlohmann::json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // Must come before the is_number_integer test, which is true for unsigned values as well; a
    // value above the signed maximum would otherwise turn negative.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    // Cuts toward zero, so -2.9 gives -2. The range test below is written as a negation so that
    // NaN, which fails every comparison, is refused too; casting such a value would be undefined.
    double number = std::trunc(value.get<double>());
    // -2^63 is exact as a double; 2^63 is the first value out of range.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(number);
}

std::optional<std::int64_t> readInteger(const nlohmann::json* value) {
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (value->is_number() || value->is_boolean()) return integerPart(*value);
    if (value->is_structured()) return std::nullopt;
    // Text is held to a stricter form than numbers: the number 12.7 reads as 12, but the text
    // "12.7" is absent.
    return parseInteger(textForm(*value));
}

}  // namespace

const nlohmann::json& inputPayload(const nlohmann::json& payload) {
    const nlohmann::json* input = member(payload, "input");
    // When "input" is present but no object, keys are looked up beside it instead. The result
    // refers into the argument, so do not pass a temporary.
    return input != nullptr && input->is_object() ? *input : payload;
}

std::string textForm(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return {};
        case nlohmann::json::value_t::string: return value.get<std::string>();
        case nlohmann::json::value_t::boolean: return value.get<bool>() ? "1" : "0";
        case nlohmann::json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
        case nlohmann::json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
        case nlohmann::json::value_t::number_float: {
            double number = value.get<double>();
            if (std::isnan(number)) return "nan";
            if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
            // Below 2^53 the cast is exact: 3.0 gives "3" and -0.0 gives "0". Larger values take
            // the shortest form, so 1e16 gives "1e+16".
            if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0) {
                return std::to_string(static_cast<long long>(number));
            }
            char buffer[64];
            auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
            return std::string(buffer, result.ptr);
        }
        case nlohmann::json::value_t::array:
        case nlohmann::json::value_t::object: {
            try {
                return canonicalJSON(value);
            } catch (const std::invalid_argument&) {
                return value.dump();  // a NaN inside: the library writes it as null
            }
        }
        default: return {};
    }
}

std::string string(const nlohmann::json& payload, const std::string& key) {
    const nlohmann::json* value = member(payload, key);
    return value == nullptr ? std::string() : textForm(*value);
}

std::optional<std::string> optionalString(const nlohmann::json& payload, const std::string& key) {
    const nlohmann::json* value = member(payload, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    // Only an empty text counts as absent from here on; false gives "0" and is present.
    std::string text = textForm(*value);
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<double> optionalDouble(const nlohmann::json& payload, const std::string& key) {
    const nlohmann::json* value = member(payload, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (value->is_number() || value->is_boolean()) return numberValue(*value);
    if (value->is_structured()) return std::nullopt;
    return parseDouble(textForm(*value));
}

// A missing value and a real 0 look alike here; use `optionalInt` where the difference matters.
std::int64_t integer(const nlohmann::json& payload, const std::string& key) {
    return readInteger(member(payload, key)).value_or(0);
}

std::optional<std::int64_t> optionalInt(const nlohmann::json& payload, const std::string& key) {
    return readInteger(member(payload, key));
}

std::string path(const nlohmann::json& payload, const std::string& key) {
    std::string text = string(payload, key);
    // The key doubles as the field name in the error.
    requireNoNul(text, key);
    return text;
}

const std::string& requireNoNul(const std::string& path, const std::string& key) {
    if (path.find('\0') != std::string::npos) throw SQLiteTaskStoreError::invalidField(key);
    return path;
}

SmartListFilters filters(const std::optional<nlohmann::json>& value) {
    if (value && value->is_string()) {
        // A text that does not read as a filters document falls through and ends at the empty
        // record, since a string is not structured.
        if (auto read = readSmartListFilters(value->get_ref<const std::string&>())) return *read;
    }
    // An absent value is read as the document {}, whereas JSON null skips the reader and gives the
    // empty record directly.
    nlohmann::json document = value.value_or(nlohmann::json::object());
    if (document.is_structured()) {
        std::string text;
        try {
            text = canonicalJSON(document);
        } catch (const std::invalid_argument&) {
            // Unlike `textForm`, there is no fallback to dump(), so a NaN is never read as a null
            // inside a filter.
            return {};
        }
        if (auto read = readSmartListFilters(text)) return *read;
    }
    return {};
}

}  // namespace corvelane::BridgePayload
