// Text comparison for the note derivations: lines are matched to rows by
// title, and titles or tag names that are canonically equivalent (the same
// text in another Unicode normal form) count as the same. The key form is
// NFC, computed only for a text that is not in NFC already. Pure; any thread.
#pragma once

#include "core/base/Text.h"

#include <string>
#include <string_view>

namespace corvelane::notetext {

// Whether the text is valid UTF-8 already in NFC (most text is: checked
// without converting it).
bool isNFC(std::string_view text);

// The form under which texts are hashed or ordered for comparison.
inline std::string key(std::string_view text) { return isNFC(text) ? std::string(text) : nfc(text); }

inline bool same(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isNFC(a) && isNFC(b)) return false;
    return nfc(a) == nfc(b);
}

}  // namespace corvelane::notetext
