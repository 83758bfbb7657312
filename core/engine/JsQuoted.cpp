/*
 * Builds the literal in one pass: ASCII that needs no escape is copied byte by byte, and
 * everything else is decoded to a scalar, then escaped or encoded again.
 */
#include "core/engine/JsQuoted.h"

#include <cstdio>

#include "base/Utf8.h"

namespace corvelane {

std::string jsQuoted(std::string_view text) {
    std::string out;
    // The 2 is for the quotes and the eighth is room for escapes: 800 bytes of text reserve 902.
    // With more escapes the string simply grows.
    out.reserve(text.size() + text.size() / 8 + 2);
    out.push_back('"');
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Plain ASCII runs dominate large requests; copy them without decoding.
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
            ++pos;
            continue;
        }
        const UTF8Scalar next = scalarAt(text, pos);
        const char32_t scalar = next.scalar;
        pos += next.length;
        switch (scalar) {
            case U'\t': out += "\\t"; break;
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            case U'"': out += "\\\""; break;
            case U'\\': out += "\\\\"; break;
            default:
                if (scalar < 0x20 || scalar == 0x2028 || scalar == 0x2029) {
                    char escaped[8];
                    // The scalars that get here need four hex digits at most, so U+2028 gives six
                    // characters and a terminator, 7 of the 8 bytes.
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(scalar));
                    out += escaped;
                } else {
                    appendUTF8(out, scalar);
                }
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace corvelane
