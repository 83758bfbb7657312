// Unicode text helpers of the core: trimming by the Unicode white-space set,
// NFC normalisation and grapheme counts, beside the program's one UTF-8
// check and repair (base/Utf8.h, the layer below the platform, so that the
// platform's code uses the same). Strings are UTF-8 std::string throughout.
// Pure functions, any thread.
#pragma once

#include "base/Utf8.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace corvelane {

// Removes leading and trailing Unicode white space and newlines.
std::string trimmed(std::string_view text);
// Removes leading and trailing code points for which `strip` is true.
std::string trimmedWhere(std::string_view text, bool (*strip)(char32_t));

// NFC form of the text (repaired first); used wherever user titles or names
// are compared.
std::string nfc(std::string_view text);
// Whether the text is valid UTF-8 already in NFC (most text is: checked
// without converting it).
bool isNFC(std::string_view text);
// The form under which texts are hashed or ordered for comparison: the text
// itself when it is NFC already, else its NFC form.
std::string nfcKey(std::string_view text);
// The one text equality of the system: canonically equivalent texts (the
// same text in another normal form) are equal; ill-formed bytes compare as
// U+FFFD. Converts only a text that is not NFC already.
bool unicodeEquals(std::string_view a, std::string_view b);

// Number of grapheme clusters.
std::size_t graphemeCount(std::string_view text);
// The first `count` grapheme clusters of the (repaired) text.
std::string prefixGraphemes(std::string_view text, std::size_t count);

}  // namespace corvelane
