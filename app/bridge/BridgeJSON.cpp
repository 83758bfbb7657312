#include "app/bridge/BridgeJSON.h"

#include "core/base/CanonicalJSON.h"
#include "core/base/JSONNesting.h"
#include "core/base/Text.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <stdexcept>

namespace corvelane {

namespace {

constexpr std::string_view kReplacementEscape = "\\ufffd";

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

}  // namespace

std::optional<MessageDocument> parseMessageJSON(std::string_view text) {
    const std::string readable = finiteNumbers(pairedSurrogateEscapes(repairUTF8(text)));
    auto read = readBoundedJSON(readable, DeepContainers::readAsNull);
    if (read.syntaxError || read.value.is_discarded()) return std::nullopt;
    return MessageDocument{std::move(read.value), std::move(read.deepPath)};
}

namespace {

constexpr JSONWriteOptions kReplyOptions{.repairText = true, .nonFiniteAsNull = true};

}  // namespace

std::string replyJSON(const nlohmann::json& value) { return canonicalJSON(value, kReplyOptions); }

void appendReplyJSON(std::string& out, const nlohmann::json& value) { appendJSON(out, value, kReplyOptions); }

ReplyObjectWriter::ReplyObjectWriter(std::string& out) : out_(out) { out_.push_back('{'); }

void ReplyObjectWriter::key(const char* name) {
    // strcmp compares bytes as unsigned, as the std::map of nlohmann::json
    // orders its keys.
    const bool first = lastKey_ == nullptr;
    if (!first && std::strcmp(name, lastKey_) <= 0) {
        throw std::logic_error(std::string("Reply object keys out of order: ") + name);
    }
    lastKey_ = name;
    // The rows' keys are short plain names: their members' opening goes in
    // as one piece; any other key is quoted by the writer.
    char opening[48];
    std::size_t length = 0;
    if (!first) opening[length++] = ',';
    opening[length++] = '"';
    for (const char* c = name; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (length + 3 > sizeof opening || byte < 0x20 || byte >= 0x7f || byte == '"' || byte == '\\' ||
            byte == '/') {
            if (!first) out_.push_back(',');
            appendJSONQuoted(out_, name, kReplyOptions);
            out_.push_back(':');
            return;
        }
        opening[length++] = *c;
    }
    opening[length++] = '"';
    opening[length++] = ':';
    out_.append(opening, length);
}

ReplyObjectWriter& ReplyObjectWriter::add(const char* name, std::string_view text) {
    key(name);
    appendJSONQuoted(out_, text, kReplyOptions);
    return *this;
}

ReplyObjectWriter& ReplyObjectWriter::add(const char* name, bool value) {
    key(name);
    out_ += value ? "true" : "false";
    return *this;
}

ReplyObjectWriter& ReplyObjectWriter::add(const char* name, std::int64_t value) {
    key(name);
    appendJSONInteger(out_, value);
    return *this;
}

ReplyObjectWriter& ReplyObjectWriter::add(const char* name, double value) {
    key(name);
    appendJSONNumber(out_, value, kReplyOptions);
    return *this;
}

ReplyObjectWriter& ReplyObjectWriter::add(const char* name, const std::vector<std::string>& texts) {
    key(name);
    out_.push_back('[');
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out_.push_back(',');
        appendJSONQuoted(out_, texts[i], kReplyOptions);
    }
    out_.push_back(']');
    return *this;
}

ReplyObjectWriter& ReplyObjectWriter::add(const char* name, const nlohmann::json& value) {
    key(name);
    appendReplyJSON(out_, value);
    return *this;
}

ReplyObjectWriter& ReplyObjectWriter::null(const char* name) {
    key(name);
    out_ += "null";
    return *this;
}

void ReplyObjectWriter::finish() { out_.push_back('}'); }

}  // namespace corvelane
