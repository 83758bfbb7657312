/*
 * Reads single keys out of untyped JSON without throwing on a missing key or a value of another
 * type.
 */
#include "core/services/ReactInput.h"

#include <nlohmann/json.hpp>

namespace corvelane::react {

std::optional<std::string> text(const nlohmann::json& input, const std::string& key) {
    if (!input.is_object()) return std::nullopt;
    auto it = input.find(key);
    // Numbers are not converted: {"a":5} read for "a" gives nothing, while {"a":""} gives an empty
    // text, which counts as present.
    if (it == input.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

nlohmann::ordered_json valueOrNull(const nlohmann::json& input, const std::string& key) {
    if (!input.is_object()) return nullptr;
    auto it = input.find(key);
    // An absent key and an explicit null look the same to the caller.
    if (it == input.end()) return nullptr;
    return nlohmann::ordered_json(*it);
}

SQLiteValue textOrNull(const nlohmann::json& input, const std::string& key) {
    auto value = text(input, key);
    return value ? SQLiteValue(*value) : SQLiteValue();
}

}  // namespace corvelane::react
