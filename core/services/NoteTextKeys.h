// Text comparison for the note derivations: lines are matched to rows by
// title, and titles or tag names that are canonically equivalent (the same
// text in another Unicode normal form) count as the same. The key form is
// NFC, computed only when a text holds non-ASCII bytes. Pure; any thread.
#pragma once

#include "core/store/Text.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvelane::notetext {

inline bool isASCII(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The form under which texts are hashed or ordered for comparison.
inline std::string key(std::string_view text) { return isASCII(text) ? std::string(text) : nfc(text); }

inline bool same(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isASCII(a) && isASCII(b)) return false;
    return nfc(a) == nfc(b);
}

inline bool sameOptional(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    return same(std::string_view(*a), std::string_view(*b));
}

}  // namespace corvelane::notetext
