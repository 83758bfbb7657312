#include "core/base/CanonicalJSON.h"

#include "base/Utf8.h"
#include "core/base/JSONNesting.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace corvelane {

namespace {

// Bytes that go out as they stand: printable ASCII but the quote, the
// backslash and the solidus, and (unless repairs are asked for) every byte
// from 0x80, whose sequences are then copied unchecked.
struct PlainBytes {
    bool plain[2][256] = {};
    constexpr PlainBytes() {
        for (int repair = 0; repair < 2; ++repair) {
            for (int byte = 0x20; byte < 0x100; ++byte) {
                plain[repair][byte] = byte != '"' && byte != '\\' && byte != '/' && (byte < 0x80 || repair == 0);
            }
        }
    }
};
constexpr PlainBytes kPlainBytes;

// One pass over a text: plain runs are copied whole (replies and stored
// payloads can be large), the writer's escapes applied and, when asked,
// ill-formed UTF-8 replaced.
void appendQuoted(std::string& out, std::string_view text, bool repairText) {
    static constexpr char kHex[] = "0123456789abcdef";
    const bool* plain = kPlainBytes.plain[repairText ? 1 : 0];
    out.push_back('"');
    std::size_t runStart = 0;
    const auto flush = [&](std::size_t end) {
        if (end > runStart) out.append(text.data() + runStart, end - runStart);
    };
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && plain[static_cast<unsigned char>(text[i])]) ++i;
        if (i == text.size()) break;
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            // Only with repairs asked for: well-formed sequences stay in the run.
            const UTF8Scalar next = scalarAt(text, i);
            if (!next.wellFormed) {
                flush(i);
                out += kReplacementUTF8;
                runStart = i + next.length;
            }
            i += next.length;
            continue;
        }
        const char* escape = nullptr;
        switch (byte) {
            case '"': escape = "\\\""; break;
            case '\\': escape = "\\\\"; break;
            case '/': escape = "\\/"; break;
            case '\b': escape = "\\b"; break;
            case '\f': escape = "\\f"; break;
            case '\n': escape = "\\n"; break;
            case '\r': escape = "\\r"; break;
            case '\t': escape = "\\t"; break;
            default: break;
        }
        flush(i);
        if (escape != nullptr) {
            out += escape;
        } else {
            const char control[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
            out.append(control, sizeof control);
        }
        runStart = ++i;
    }
    flush(text.size());
    out.push_back('"');
}

template <typename Integer>
void appendInteger(std::string& out, Integer value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendDouble(std::string& out, double value, bool nonFiniteAsNull) {
    if (!std::isfinite(value)) {
        // JSON has no form for these; refusing keeps an invalid text out of the store.
        if (!nonFiniteAsNull) throw std::invalid_argument("Invalid number value in JSON write.");
        out += "null";
        return;
    }
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
        appendInteger(out, static_cast<long long>(value));
        return;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// `depth` is the level `value` would open as a container (the root's is 1);
// past the bound the whole write is refused before it recurses further.
template <typename Json>
void append(std::string& out, const Json& value, std::size_t depth, const Json& root, JSONWriteOptions options) {
    if (value.is_structured() && depth > kMaxJSONNesting) refuseDeepValue(root);
    switch (value.type()) {
        case nlohmann::json::value_t::null: out += "null"; break;
        case nlohmann::json::value_t::boolean: out += value.template get<bool>() ? "true" : "false"; break;
        case nlohmann::json::value_t::number_integer: appendInteger(out, value.template get<std::int64_t>()); break;
        case nlohmann::json::value_t::number_unsigned: appendInteger(out, value.template get<std::uint64_t>()); break;
        case nlohmann::json::value_t::number_float:
            appendDouble(out, value.template get<double>(), options.nonFiniteAsNull);
            break;
        case nlohmann::json::value_t::string:
            appendQuoted(out, value.template get_ref<const std::string&>(), options.repairText);
            break;
        case nlohmann::json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : value) {
                if (!first) out.push_back(',');
                first = false;
                append(out, element, depth + 1, root, options);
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
                appendQuoted(out, it.key(), options.repairText);
                out.push_back(':');
                append(out, it.value(), depth + 1, root, options);
            }
            out.push_back('}');
            break;
        }
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded: out += "null"; break;
    }
}

}  // namespace

std::string canonicalJSON(const nlohmann::json& value, JSONWriteOptions options) {
    std::string out;
    append(out, value, 1, value, options);
    return out;
}

std::string canonicalJSON(const nlohmann::ordered_json& value, JSONWriteOptions options) {
    std::string out;
    append(out, value, 1, value, options);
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
    appendQuoted(out, text, false);
    return out;
}

void appendJSONQuoted(std::string& out, std::string_view text) { appendQuoted(out, text, false); }

void appendJSONNumber(std::string& out, double value) { appendDouble(out, value, false); }

void appendJSONQuoted(std::string& out, std::string_view text, JSONWriteOptions options) {
    appendQuoted(out, text, options.repairText);
}

void appendJSONNumber(std::string& out, double value, JSONWriteOptions options) {
    appendDouble(out, value, options.nonFiniteAsNull);
}

void appendJSONInteger(std::string& out, std::int64_t value) { appendInteger(out, value); }

void appendJSON(std::string& out, const nlohmann::json& value, JSONWriteOptions options) {
    append(out, value, 1, value, options);
}

}  // namespace corvelane
