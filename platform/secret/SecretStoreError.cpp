#include "platform/secret/SecretStore.h"

#include <cstdio>

namespace corvelane::platform {

namespace {

// The shared error text form: name("detail"), the detail escaped.
std::string errorText(SecretStoreError::Case errorCase, const std::string& detail) {
    std::string text = SecretStoreError::caseName(errorCase);
    text += "(\"";
    for (char c : detail) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': text += "\\\""; break;
            case '\'': text += "\\'"; break;
            case '\\': text += "\\\\"; break;
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            case '\t': text += "\\t"; break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    char escaped[16];
                    std::snprintf(escaped, sizeof escaped, "\\u{%x}", byte);
                    text += escaped;
                } else {
                    text += c;
                }
        }
    }
    text += "\")";
    return text;
}

}  // namespace

SecretStoreError::SecretStoreError(Case errorCase, std::string detail)
    : std::runtime_error(errorText(errorCase, detail)), case_(errorCase), detail_(std::move(detail)) {}

const char* SecretStoreError::caseName(Case errorCase) {
    switch (errorCase) {
        case Case::unavailable: return "unavailable";
        case Case::locked: return "locked";
        case Case::failed: return "failed";
    }
    return "failed";
}

}  // namespace corvelane::platform
