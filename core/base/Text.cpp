/*
 * Works on UTF-8 text by repairing ill-formed bytes first, then either walking the bytes by code
 * point or converting to ICU's UTF-16 strings. Comparison rests on a cheap NFC test, so only text
 * that fails it pays for a conversion. If ICU cannot provide a normalizer or break iterator, the
 * functions return a simpler result instead of failing.
 */
#include "core/base/Text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace corvelane {

namespace {

icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

// Repair comes first because the ICU macros below report an ill-formed sequence as a negative
// value, which `strip` would receive as a huge code point.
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
    // Stops at `start`, so a text made up wholly of stripped characters comes out empty. For two
    // spaces, "a" and one space, start is 2 and end is 3, leaving "a".
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        // Steps back over a whole code point, so a multi-byte space such as U+3000 goes in one
        // piece.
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
    // Repaired before the status is looked at, so both failure returns still give well-formed
    // text.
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
    // Pure ASCII is NFC by definition, so ICU is not needed.
    if (ascii) return true;
    // Answering false here sends ill-formed text from nfcKey and unicodeEquals on to nfc, which
    // repairs it.
    if (!isValidUTF8(text)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return false;
    bool normalized =
        normalizer->isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), status);
    return U_SUCCESS(status) && normalized;
}

// Agrees with unicodeEquals: texts that are equal there get the same key here, so keys can be
// hashed or ordered in its place.
std::string nfcKey(std::string_view text) { return isNFC(text) ? std::string(text) : nfc(text); }

bool unicodeEquals(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Two different texts both in NFC are never equivalent.
    if (isNFC(a) && isNFC(b)) return false;
    // For example, "é" as bytes C3 A9 and as "e" plus CC 81 differ above, but the second is not
    // NFC and both normalise to C3 A9.
    return nfc(a) == nfc(b);
}

std::size_t graphemeCount(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    icu::UnicodeString unicode = toUnicode(repairUTF8(text));
    // Without an iterator the count falls back to code points, so a letter with a combining mark
    // counts as two.
    if (U_FAILURE(status)) return static_cast<std::size_t>(unicode.countChar32());
    it->setText(unicode);
    std::size_t count = 0;
    // first() sits at offset 0 and each successful next() crosses one cluster, so empty text
    // counts 0.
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
    // `end` is the last boundary reached, in UTF-16 units; a count of 0 leaves it at 0 and returns
    // an empty text.
    int32_t end = it->first();
    for (std::size_t i = 0; i < count; ++i) {
        int32_t next = it->next();
        // Fewer clusters than asked for: the whole repaired text is the answer.
        if (next == icu::BreakIterator::DONE) return toUTF8(unicode);
        end = next;
    }
    return toUTF8(unicode.tempSubString(0, end));
}

}  // namespace corvelane
