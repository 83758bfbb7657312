// Unicode text helpers shared by every layer: UTF-8 repair, trimming by the
// Unicode white-space set, NFC normalisation and grapheme counts. Strings are
// UTF-8 std::string throughout. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvelane {

// Each ill-formed UTF-8 sequence (maximal subpart) becomes U+FFFD; valid text
// comes back unchanged. Never fails.
std::string repairUTF8(std::string_view bytes);
bool isValidUTF8(std::string_view bytes);

// Removes leading and trailing Unicode white space and newlines.
std::string trimmed(std::string_view text);
// Removes leading and trailing code points for which `strip` is true.
std::string trimmedWhere(std::string_view text, bool (*strip)(char32_t));

// NFC form of the text (repaired first); used wherever user titles or names
// are compared.
std::string nfc(std::string_view text);
bool unicodeEquals(std::string_view a, std::string_view b);

// Number of grapheme clusters.
std::size_t graphemeCount(std::string_view text);
// The first `count` grapheme clusters of the (repaired) text.
std::string prefixGraphemes(std::string_view text, std::size_t count);

}  // namespace corvelane
