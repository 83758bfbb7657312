/*
 * A single forward pass copies ASCII runs and well-formed sequences to the output and writes a
 * replacement where a sequence breaks off. The lead byte alone fixes the expected length and the
 * range allowed for the second byte, so no code point is ever computed.
 */
#include "platform/Utf8Repair.h"

namespace corvelane::platform {

std::string repairUtf8(std::string_view bytes) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    while (at < size) {
        const unsigned char lead = data[at];
        if (lead < 0x80) {
            // A run of ASCII goes in at once.
            std::size_t end = at + 1;
            while (end < size && data[end] < 0x80) ++end;
            out.append(bytes.substr(at, end - at));
            at = end;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
            // a surrogate.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // Likewise F0 needs 90 or more to avoid an overlong form, and F4 at most 8F to stay
            // within U+10FFFF.
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        // Bytes 80 to C1 and F5 to FF start no sequence, so each is replaced alone.
        if (length == 0) {
            out += kReplacement;
            ++at;
            continue;
        }
        // Only the second byte has the narrowed range; the rest are plain
        // continuation bytes.
        std::size_t valid = 1;
        while (valid < length && at + valid < size) {
            const unsigned char next = data[at + valid];
            const unsigned char min = valid == 1 ? low : 0x80;
            const unsigned char max = valid == 1 ? high : 0xBF;
            if (next < min || next > max) break;
            ++valid;
        }
        if (valid == length) {
            out.append(bytes.substr(at, length));
        } else {
            out += kReplacement;
        }
        // Skips only the accepted bytes, so the byte that broke the sequence is tried again as a
        // lead: E2 82 41 gives one U+FFFD, then "A".
        at += valid;
    }
    return out;
}

}  // namespace corvelane::platform
