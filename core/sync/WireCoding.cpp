/*
 * Reads typed members out of one JSON object for the sync records. The typed readers first pass
 * through required or optional, which settle missing and null, and only then check the type.
 * Errors carry the full path of the member, built by pathOf from the path the reader was given.
 */
#include "core/sync/WireCoding.h"

#include <cmath>
#include <limits>

namespace corvelane::wire {

// Keeps a reference to the node, so the JSON document must outlive the reader. The body uses path_
// because path has already been moved from.
ObjectReader::ObjectReader(const nlohmann::json& node, std::string path) : node_(node), path_(std::move(path)) {
    if (!node_.is_object()) throw JSONDecodingError::typeMismatch(path_);
}

// At the root the path is empty and the key stands alone; below it, "items[2]" and "payload" give
// "items[2].payload".
std::string ObjectReader::pathOf(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

const nlohmann::json& ObjectReader::required(const char* key) const {
    auto it = node_.find(key);
    if (it == node_.end()) throw JSONDecodingError::keyNotFound(pathOf(key));
    // Tested before any type check, so null is reported as valueNotFound and not as typeMismatch.
    if (it->is_null()) throw JSONDecodingError::valueNotFound(pathOf(key));
    return *it;
}

const nlohmann::json* ObjectReader::optional(const char* key) const {
    auto it = node_.find(key);
    if (it == node_.end() || it->is_null()) return nullptr;
    // Points into the document itself; nothing is copied.
    return &*it;
}

std::string ObjectReader::requiredText(const char* key) const {
    const auto& node = required(key);
    if (!node.is_string()) throw JSONDecodingError::typeMismatch(pathOf(key));
    return node.get<std::string>();
}

std::int64_t ObjectReader::requiredInteger(const char* key) const {
    // Booleans and numeric strings such as "5" give no integer and end as typeMismatch.
    auto value = integerOf(required(key));
    if (!value) throw JSONDecodingError::typeMismatch(pathOf(key));
    return *value;
}

JSONValue::Object ObjectReader::requiredObject(const char* key) const {
    return JSONValue::decodeObject(required(key), pathOf(key));
}

std::optional<std::string> ObjectReader::optionalText(const char* key) const {
    const nlohmann::json* node = optional(key);
    if (!node) return std::nullopt;
    if (!node->is_string()) throw JSONDecodingError::typeMismatch(pathOf(key));
    return node->get<std::string>();
}

std::optional<std::int64_t> ObjectReader::optionalInteger(const char* key) const {
    const nlohmann::json* node = optional(key);
    if (!node) return std::nullopt;
    auto value = integerOf(*node);
    if (!value) throw JSONDecodingError::typeMismatch(pathOf(key));
    return value;
}

std::optional<JSONValue::Object> ObjectReader::optionalObject(const char* key) const {
    const nlohmann::json* node = optional(key);
    if (!node) return std::nullopt;
    return JSONValue::decodeObject(*node, pathOf(key));
}

std::optional<std::int64_t> integerOf(const nlohmann::json& node) {
    switch (node.type()) {
        case nlohmann::json::value_t::number_integer: return node.get<std::int64_t>();
        case nlohmann::json::value_t::number_unsigned: {
            auto value = node.get<std::uint64_t>();
            // Checked before the cast: 9223372036854775808 is one above the signed maximum and
            // would otherwise turn negative.
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return static_cast<std::int64_t>(value);
        }
        case nlohmann::json::value_t::number_float: {
            double value = node.get<double>();
            // 3.0 passes as 3, while 2.5, infinity and NaN are refused.
            if (!std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
            // The bounds are -2^63 and 2^63, both exact as doubles. The lower one fits in 64 bits
            // and is accepted; the upper does not, hence >=. Casting a double outside this range
            // is undefined behaviour.
            if (value < -9223372036854775808.0 || value >= 9223372036854775808.0) return std::nullopt;
            return static_cast<std::int64_t>(value);
        }
        default: return std::nullopt;
    }
}

}  // namespace corvelane::wire
