#include "base/Utf8.h"

#include <cstdint>
#include <cstring>

namespace corvelane {

UTF8Scalar scalarAt(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t length = 0;
    char32_t scalar = 0;
    // The valid range of the second byte narrows for some leads (no overlong
    // forms, no surrogates, nothing above U+10FFFF); the rest are plain
    // continuation bytes.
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
        return {kReplacementCharacter, 1, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        // Cut short, or a byte that cannot continue it: the bytes so far are
        // the subpart, and the offending byte starts the next scalar.
        if (at + k >= text.size()) return {kReplacementCharacter, k, false};
        const unsigned char next = byte(at + k);
        const unsigned char min = k == 1 ? low : 0x80;
        const unsigned char max = k == 1 ? high : 0xBF;
        if (next < min || next > max) return {kReplacementCharacter, k, false};
        scalar = (scalar << 6) | (next & 0x3F);
    }
    return {scalar, length, true};
}

namespace {

// The offset of the first ill-formed sequence at or after `at`, or the size.
std::size_t wellFormedUntil(std::string_view bytes, std::size_t at) {
    while (at < bytes.size()) {
        // Most stored text is ASCII: eight bytes at a time while none has
        // its high bit set.
        constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
        std::uint64_t word;
        while (bytes.size() - at >= sizeof word) {
            std::memcpy(&word, bytes.data() + at, sizeof word);
            if (word & kHighBits) break;
            at += sizeof word;
        }
        if (at >= bytes.size()) break;
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const UTF8Scalar next = scalarAt(bytes, at);
        if (!next.wellFormed) return at;
        at += next.length;
    }
    return at;
}

}  // namespace

bool isValidUTF8(std::string_view bytes) { return wellFormedUntil(bytes, 0) == bytes.size(); }

std::string repairUTF8(std::string_view bytes) {
    std::size_t bad = wellFormedUntil(bytes, 0);
    if (bad == bytes.size()) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t runStart = 0;
    while (bad < bytes.size()) {
        // Well-formed runs go in whole.
        out.append(bytes.substr(runStart, bad - runStart));
        out += kReplacementUTF8;
        runStart = bad + scalarAt(bytes, bad).length;
        bad = wellFormedUntil(bytes, runStart);
    }
    out.append(bytes.substr(runStart));
    return out;
}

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

}  // namespace corvelane
