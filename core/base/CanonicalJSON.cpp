#include "core/base/CanonicalJSON.h"

#include "core/base/JSONNesting.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace corvelane {

namespace {

void appendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                    out += buffer;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

void appendDouble(std::string& out, double value) {
    if (!std::isfinite(value)) {
        // JSON has no form for these; refusing keeps an invalid text out of the store.
        throw std::invalid_argument("Invalid number value in JSON write.");
    }
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
        out += std::to_string(static_cast<long long>(value));
        return;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// `depth` is the level `value` would open as a container (the root's is 1);
// past the bound the whole write is refused before it recurses further.
template <typename Json>
void append(std::string& out, const Json& value, std::size_t depth, const Json& root) {
    if (value.is_structured() && depth > kMaxJSONNesting) refuseDeepValue(root);
    switch (value.type()) {
        case nlohmann::json::value_t::null: out += "null"; break;
        case nlohmann::json::value_t::boolean: out += value.template get<bool>() ? "true" : "false"; break;
        case nlohmann::json::value_t::number_integer:
            out += std::to_string(value.template get<std::int64_t>());
            break;
        case nlohmann::json::value_t::number_unsigned:
            out += std::to_string(value.template get<std::uint64_t>());
            break;
        case nlohmann::json::value_t::number_float: appendDouble(out, value.template get<double>()); break;
        case nlohmann::json::value_t::string: appendQuoted(out, value.template get_ref<const std::string&>()); break;
        case nlohmann::json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : value) {
                if (!first) out.push_back(',');
                first = false;
                append(out, element, depth + 1, root);
            }
            out.push_back(']');
            break;
        }
        case nlohmann::json::value_t::object: {
            out.push_back('{');
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first) out.push_back(',');
                first = false;
                appendQuoted(out, it.key());
                out.push_back(':');
                append(out, it.value(), depth + 1, root);
            }
            out.push_back('}');
            break;
        }
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded: out += "null"; break;
    }
}

}  // namespace

std::string canonicalJSON(const nlohmann::json& value) {
    std::string out;
    append(out, value, 1, value);
    return out;
}

std::string canonicalJSON(const nlohmann::ordered_json& value) {
    std::string out;
    append(out, value, 1, value);
    return out;
}

namespace {

nlohmann::json sortedCopy(const nlohmann::ordered_json& value, std::size_t depth, const nlohmann::ordered_json& root) {
    if (value.is_structured() && depth > kMaxJSONNesting) refuseDeepValue(root);
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (auto it = value.begin(); it != value.end(); ++it) out[it.key()] = sortedCopy(it.value(), depth + 1, root);
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : value) out.push_back(sortedCopy(element, depth + 1, root));
        return out;
    }
    switch (value.type()) {
        case nlohmann::json::value_t::null: return nullptr;
        case nlohmann::json::value_t::boolean: return value.get<bool>();
        case nlohmann::json::value_t::number_integer: return value.get<std::int64_t>();
        case nlohmann::json::value_t::number_unsigned: return value.get<std::uint64_t>();
        case nlohmann::json::value_t::number_float: return value.get<double>();
        case nlohmann::json::value_t::string: return value.get<std::string>();
        default: return nullptr;
    }
}

}  // namespace

nlohmann::json toSortedJSON(const nlohmann::ordered_json& value) { return sortedCopy(value, 1, value); }

std::string jsonQuoted(std::string_view text) {
    std::string out;
    appendQuoted(out, text);
    return out;
}

void appendJSONQuoted(std::string& out, std::string_view text) { appendQuoted(out, text); }

void appendJSONNumber(std::string& out, double value) { appendDouble(out, value); }

}  // namespace corvelane
