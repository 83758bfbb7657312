// UTF-8 as the whole program reads it: a sequence is well formed as the
// Unicode standard defines it (no overlong forms, no encoded surrogates,
// nothing past U+10FFFF); every ill-formed sequence stands for one U+FFFD
// per maximal subpart (the lead byte and the continuation bytes that could
// still have begun a well-formed sequence), the substitution the standard
// recommends and ICU makes. Every checker, repair and scalar walk of the
// program is built on `scalarAt`, so they all agree on where text is broken.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvelane {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;
// U+FFFD in UTF-8.
inline constexpr std::string_view kReplacementUTF8 = "\xEF\xBF\xBD";

struct UTF8Scalar {
    // The scalar, or U+FFFD for an ill-formed sequence.
    char32_t scalar;
    // Bytes taken: the sequence's, or the ill-formed subpart's (at least 1).
    std::size_t length;
    bool wellFormed;
};

// The scalar that starts at `at`, which must lie inside the text.
UTF8Scalar scalarAt(std::string_view text, std::size_t at);

bool isValidUTF8(std::string_view bytes);

// Each ill-formed sequence becomes U+FFFD; valid text comes back unchanged.
// Never fails.
std::string repairUTF8(std::string_view bytes);

// The UTF-8 form of a scalar (which must be one: below U+110000, no surrogate).
void appendUTF8(std::string& out, char32_t scalar);

}  // namespace corvelane
