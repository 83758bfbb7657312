/*
 * Encodes bytes in groups of three to four characters and decodes them back, moving each group
 * through a 24-bit value. Encoding serves both alphabets, while decoding takes only the padded
 * standard one.
 */
#include "base/Base64.h"

#include <cstdint>

namespace corvelane::Base64 {

namespace {

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string encode(const unsigned char* bytes, std::size_t count, Form form) {
    const char* alphabet = form == Form::standard
                               ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
                               : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    const bool padded = form == Form::standard;
    std::string out;
    // Rounds up to whole groups: 4 bytes reserve 8 characters, of which the unpadded form uses 6.
    out.reserve((count + 2) / 3 * 4);
    for (std::size_t i = 0; i < count; i += 3) {
        // Bytes missing from the last group count as zero bits. The single byte 0x4D makes the
        // group 0x4D0000, whose first two sextets are 19 and 16, giving "TQ==" or, unpadded, "TQ".
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (i + 1 < count) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < count) group |= bytes[i + 2];
        out.push_back(alphabet[(group >> 18) & 63]);
        out.push_back(alphabet[(group >> 12) & 63]);
        if (i + 1 < count) out.push_back(alphabet[(group >> 6) & 63]);
        else if (padded) out.push_back('=');
        if (i + 2 < count) out.push_back(alphabet[group & 63]);
        else if (padded) out.push_back('=');
    }
    return out;
}

std::string encode(std::string_view bytes, Form form) {
    return encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), form);
}

std::optional<std::string> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // The length is a nonzero multiple of four here, so the second last character exists.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    const std::size_t digits = text.size() - padding;
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int value = 0;
        // Only the closing padding skips the lookup and adds zero bits; an "=" anywhere earlier
        // has no sextet and refuses the text.
        if (i < digits) {
            value = sextet(text[i]);
            if (value < 0) return std::nullopt;
        }
        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (i % 4 == 3) {
            bytes.push_back(static_cast<char>((group >> 16) & 0xFF));
            bytes.push_back(static_cast<char>((group >> 8) & 0xFF));
            bytes.push_back(static_cast<char>(group & 0xFF));
            group = 0;
        }
    }
    // Each group wrote three bytes, so those that stand for padding are cut off: "TQ==" gives 4D
    // 00 00, then just 4D.
    bytes.resize(bytes.size() - padding);
    return bytes;
}

}  // namespace corvelane::Base64
