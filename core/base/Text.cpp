#include "core/base/Text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace corvelane {

namespace {

// Length of the valid UTF-8 sequence starting at `i`, or 0 with `bad` set to
// the length of the maximal ill-formed subpart to replace.
std::size_t validSequenceLength(std::string_view s, std::size_t i, std::size_t& bad) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    bad = 1;
    if (lead < 0x80) return 1;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        unsigned char c = byte(i + k);
        unsigned char low = k == 1 ? lo : 0x80;
        unsigned char high = k == 1 ? hi : 0xBF;
        if (c < low || c > high) {
            bad = k;
            return 0;
        }
    }
    return need + 1;
}

icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string repairUTF8(std::string_view bytes) {
    if (isValidUTF8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad = 1;
        std::size_t n = validSequenceLength(bytes, i, bad);
        if (n > 0) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            i += bad;
        }
    }
    return out;
}

bool isValidUTF8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t bad = 1;
        std::size_t n = validSequenceLength(bytes, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string trimmedWhere(std::string_view input, bool (*strip)(char32_t)) {
    std::string text = repairUTF8(input);
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(data, next, length, c);
        if (!strip(static_cast<char32_t>(c))) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(data, 0, previous, c);
        if (!strip(static_cast<char32_t>(c))) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string trimmed(std::string_view input) {
    return trimmedWhere(input, [](char32_t c) {
        auto code = static_cast<UChar32>(c);
        return u_isUWhiteSpace(code) || code == 0x85 || code == 0x2028 || code == 0x2029;
    });
}

std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    std::string repaired = repairUTF8(text);
    if (U_FAILURE(status)) return repaired;
    icu::UnicodeString normalized = normalizer->normalize(toUnicode(repaired), status);
    if (U_FAILURE(status)) return repaired;
    return toUTF8(normalized);
}

bool isNFC(std::string_view text) {
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return true;
    if (!isValidUTF8(text)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return false;
    bool normalized =
        normalizer->isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
    return U_SUCCESS(status) && normalized;
}

std::string nfcKey(std::string_view text) { return isNFC(text) ? std::string(text) : nfc(text); }

bool unicodeEquals(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Two different texts both in NFC are never equivalent.
    if (isNFC(a) && isNFC(b)) return false;
    return nfc(a) == nfc(b);
}

std::size_t graphemeCount(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    icu::UnicodeString unicode = toUnicode(repairUTF8(text));
    if (U_FAILURE(status)) return static_cast<std::size_t>(unicode.countChar32());
    it->setText(unicode);
    std::size_t count = 0;
    it->first();
    while (it->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

std::string prefixGraphemes(std::string_view text, std::size_t count) {
    icu::UnicodeString unicode = toUnicode(repairUTF8(text));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return toUTF8(unicode.tempSubString(0, static_cast<int32_t>(count)));
    it->setText(unicode);
    int32_t end = it->first();
    for (std::size_t i = 0; i < count; ++i) {
        int32_t next = it->next();
        if (next == icu::BreakIterator::DONE) return toUTF8(unicode);
        end = next;
    }
    return toUTF8(unicode.tempSubString(0, end));
}

}  // namespace corvelane
