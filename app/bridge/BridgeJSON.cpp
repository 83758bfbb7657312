#include "app/bridge/BridgeJSON.h"

#include "core/base/JSONNesting.h"
#include "core/base/Text.h"

#include <unicode/ustring.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace corvelane {

namespace {

constexpr std::string_view kReplacementEscape = "\\ufffd";

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of "\uXXXX" at `at`, or -1.
long escapedUnit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    long unit = 0;
    for (std::size_t i = 2; i < 6; ++i) {
        int digit = hexValue(text[at + i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// Replaces "\uD8xx" escapes that do not form a pair with U+FFFD's escape;
// everything else, invalid JSON included, is copied for the parser to judge.
std::string pairedSurrogateEscapes(std::string_view text) {
    if (text.find("\\u") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    bool inString = false;
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (!inString) {
            if (c == '"') inString = true;
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == '"') {
            inString = false;
            out.push_back(c);
            ++i;
            continue;
        }
        if (c != '\\' || i + 1 >= text.size()) {
            out.push_back(c);
            ++i;
            continue;
        }
        long unit = escapedUnit(text, i);
        if (unit < 0) {
            out.append(text.substr(i, 2));  // another escape, or a broken one
            i += 2;
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            long next = escapedUnit(text, i + 6);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out.append(text.substr(i, 12));
                i += 12;
                continue;
            }
            out += kReplacementEscape;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out += kReplacementEscape;
        } else {
            out.append(text.substr(i, 6));
        }
        i += 6;
    }
    return out;
}

// The length of the JSON number token at `at` (outside any string), or 0
// when what stands there is no well-formed number.
std::size_t numberTokenLength(std::string_view text, std::size_t at) {
    const auto digitAt = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    std::size_t i = at;
    if (i < text.size() && text[i] == '-') ++i;
    if (!digitAt(i)) return 0;
    if (text[i] == '0') {
        ++i;
    } else {
        while (digitAt(i)) ++i;
    }
    if (i < text.size() && text[i] == '.') {
        if (!digitAt(++i)) return 0;
        while (digitAt(i)) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digitAt(i)) return 0;
        while (digitAt(i)) ++i;
    }
    return i - at;
}

// True for a number too large for a double. Read in the C locale, whose
// decimal point is the one JSON writes.
bool overflowsDouble(std::string_view token) {
    // Fewer than 309 digits and no exponent always fit.
    if (token.size() < 309 && token.find_first_of("eE") == std::string_view::npos) return false;
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(token);
    // The "C" locale is built into the C library; should it still be
    // missing, the process's own reading is the best there is.
    if (cLocale == static_cast<locale_t>(nullptr)) return std::isinf(std::strtod(copy.c_str(), nullptr));
    return std::isinf(::strtod_l(copy.c_str(), nullptr, cLocale));
}

// Numbers too large for a double ("1e999") become null, as the page's own
// JSON writer writes Infinity, so that such a message is read (the parser
// refuses the whole text otherwise) and its readers find the value absent.
std::string finiteNumbers(std::string text) {
    bool inString = false;
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                i += 2;
                continue;
            }
            if (c == '"') inString = false;
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            ++i;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            ++i;
            continue;
        }
        const std::size_t length = numberTokenLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        if (overflowsDouble(std::string_view(text).substr(i, length))) {
            out.append(text, copied, i - copied);
            out += "null";
            copied = i + length;
        }
        i += length;
    }
    if (copied == 0) return text;
    out.append(text, copied, std::string::npos);
    return out;
}

// The number of bytes one U+FFFD stands for at an ill-formed `at`: the
// lead byte and the continuation bytes that could still have begun a
// well-formed sequence (Unicode's maximal subpart), as ICU substitutes.
std::size_t illFormedRun(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 1;
    }
    std::size_t run = 1;
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
        unsigned char next = byte(at + i);
        if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) break;
        ++run;
    }
    return run;
}

// One pass over a text: plain runs are copied whole, the writer's escapes
// applied, ill-formed UTF-8 replaced.
void appendQuoted(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t runStart = 0;
    const auto flush = [&](std::size_t end) {
        if (end > runStart) out.append(text.data() + runStart, end - runStart);
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80) {
            std::size_t length = sequenceLength(text, i);
            if (length > 0) {
                i += length;
                continue;
            }
            flush(i);
            out += "\xEF\xBF\xBD";
            i += illFormedRun(text, i);
            runStart = i;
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
        if (escape == nullptr && byte >= 0x20) {
            ++i;
            continue;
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

void appendDouble(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
    } else if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
        appendInteger(out, static_cast<long long>(value));
    } else {
        char buffer[32];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, result.ptr);
    }
}

// The system writer's output (compact, sorted keys as the object holds
// them), with the repairs of the reply form folded into the same pass.
// `depth` is the level `value` opens as a container; past the bound the
// reply is refused as canonicalJSON refuses it.
void appendValue(std::string& out, const nlohmann::json& value, std::size_t depth, const nlohmann::json& root) {
    if (value.is_structured() && depth > kMaxJSONNesting) refuseDeepValue(root);
    switch (value.type()) {
        case nlohmann::json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
        case nlohmann::json::value_t::number_integer: appendInteger(out, value.get<std::int64_t>()); break;
        case nlohmann::json::value_t::number_unsigned: appendInteger(out, value.get<std::uint64_t>()); break;
        case nlohmann::json::value_t::number_float: appendDouble(out, value.get<double>()); break;
        case nlohmann::json::value_t::string: appendQuoted(out, value.get_ref<const std::string&>()); break;
        case nlohmann::json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : value) {
                if (!first) out.push_back(',');
                first = false;
                appendValue(out, element, depth + 1, root);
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
                appendValue(out, it.value(), depth + 1, root);
            }
            out.push_back('}');
            break;
        }
        default: out += "null"; break;  // null, and values with no JSON form
    }
}

}  // namespace

std::optional<MessageDocument> parseMessageJSON(std::string_view text) {
    const std::string readable = finiteNumbers(pairedSurrogateEscapes(repairUTF8(text)));
    auto read = readBoundedJSON(readable, DeepContainers::readAsNull);
    if (read.syntaxError || read.value.is_discarded()) return std::nullopt;
    return MessageDocument{std::move(read.value), std::move(read.deepPath)};
}

std::string replyJSON(const nlohmann::json& value) {
    std::string out;
    out.reserve(256);
    appendValue(out, value, 1, value);
    return out;
}

}  // namespace corvelane
