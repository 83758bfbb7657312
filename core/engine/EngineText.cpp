/*
 * Decodes and encodes UTF-8 one scalar at a time. nextScalar picks length and payload bits from
 * the lead byte, then folds in six bits per continuation byte; appendUTF8 does the reverse.
 */
#include "core/engine/EngineText.h"

namespace corvelane::engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// `pos` must be below text.size() on entry, as the lead byte is read without a check.
char32_t nextScalar(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t scalar = 0;
    // The valid range of the second byte narrows for some leads (no overlong
    // forms, no surrogates, nothing above U+10FFFF).
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        scalar = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        scalar = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        scalar = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Takes stray continuation bytes and leads that can begin no valid form, such as C0, C1
        // and F5 upward, one byte at a time.
        ++pos;
        return kReplacement;
    }
    std::size_t i = pos + 1;
    for (std::size_t k = 1; k < length; ++k, ++i) {
        if (i >= text.size()) {
            pos = i;
            return kReplacement;
        }
        const unsigned char next = byte(i);
        // Only the second byte has the narrowed range. E2 82 41 gives U+FFFD for the first two
        // bytes and leaves `pos` on 41.
        const bool inRange = k == 1 ? (next >= low && next <= high) : isContinuation(next);
        if (!inRange) {
            pos = i;  // the offending byte starts the next scalar
            return kReplacement;
        }
        // For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
        scalar = (scalar << 6) | (next & 0x3F);
    }
    pos = i;
    return scalar;
}

// Expects a Unicode scalar; surrogates and values above 0x10FFFF are not checked for. U+20AC takes
// the three-byte branch and gives E2 82 AC.
void appendUTF8(std::string& out, char32_t scalar) {
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

}  // namespace corvelane::engine
