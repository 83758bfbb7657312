/*
 * Builds the one-line text of an error case, escaping its payload so that quotes and control
 * characters cannot break the form.
 */
#include "base/ErrorText.h"

#include <cstdio>

namespace corvelane {

std::string quotedErrorValue(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\'': out += "\\'"; break;
            case '\\': out += "\\\\"; break;
            case '\0': out += "\\0"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7f) {
                    char buffer[16];
                    std::snprintf(buffer, sizeof buffer, "\\u{%x}", byte);
                    out += buffer;
                } else {
                    out.push_back(c);
                }
            }
        }
    }
    out.push_back('"');
    return out;
}

// Only the payload is quoted and escaped; the name goes in as given.
std::string describeCase(std::string_view name, std::string_view payload) {
    std::string out(name);
    out += '(';
    out += quotedErrorValue(payload);
    out += ')';
    return out;
}

}  // namespace corvelane
