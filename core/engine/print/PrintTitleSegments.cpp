// Tag chips in printed titles follow the tag rule of note bodies, so that the
// tags a note stores and the chips a sheet shows are the same words.
#include "core/engine/print/PrintDocument.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>
#include <utility>

namespace corvelane::PrintDocument {
namespace {

// Byte ranges of the user-perceived characters of a UTF-8 text.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    if (text.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        utext_close(ut);
        // Without a break iterator every byte run stays one character: a safe,
        // if coarse, fallback that still finds ASCII tags.
        for (std::size_t i = 0; i < text.size(); ++i) out.push_back(text.substr(i, 1));
        return out;
    }
    it->setText(ut, status);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    it.reset();
    utext_close(ut);
    return out;
}

UChar32 firstCodePoint(std::string_view ch) {
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(ch.data()), i, static_cast<int32_t>(ch.size()), c);
    return c < 0 ? 0xFFFD : c;
}

bool isSingleASCIIAlphanumeric(std::string_view ch) {
    if (ch.size() != 1) return false;
    char c = ch[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isTagCharacter(std::string_view ch) {
    if (ch == "_" || ch == "/" || ch == "-") return true;
    UChar32 c = firstCodePoint(ch);
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Whether a "#" after `previous` may open a tag: not inside a word (C#, a#b)
// nor inside an entity or path (&#38;, x/#y).
bool opensTag(const std::string_view* previous) {
    if (!previous) return true;
    if (isSingleASCIIAlphanumeric(*previous)) return false;
    return !(*previous == "_" || *previous == "/" || *previous == "&" || *previous == "-");
}

// Number of characters of the tag body starting at character `from`.
std::size_t tagBodyLength(const std::vector<std::string_view>& chars, std::size_t from) {
    std::size_t n = 0;
    while (from + n < chars.size() && isTagCharacter(chars[from + n])) ++n;
    return n;
}

}  // namespace

std::optional<std::string> consumeTagBody(std::string_view text, std::size_t hashIndex) {
    if (hashIndex >= text.size() || text[hashIndex] != '#') return std::nullopt;
    std::vector<std::string_view> chars = characters(text.substr(hashIndex));
    if (chars.empty() || chars[0] != "#") return std::nullopt;
    std::size_t n = tagBodyLength(chars, 1);
    if (n == 0) return std::nullopt;
    std::string tag;
    for (std::size_t i = 0; i <= n; ++i) tag += chars[i];
    return tag;
}

std::vector<TitleSegment> splitTitleSegments(std::string_view title) {
    std::vector<TitleSegment> segments;
    std::vector<std::string_view> chars = characters(title);
    std::string buffer;
    const std::string_view* previous = nullptr;
    std::size_t i = 0;
    while (i < chars.size()) {
        if (chars[i] == "#" && opensTag(previous)) {
            std::size_t n = tagBodyLength(chars, i + 1);
            if (n > 0) {
                if (!buffer.empty()) segments.push_back(TitleSegment::text(std::exchange(buffer, {})));
                std::string tag;
                for (std::size_t k = i; k <= i + n; ++k) tag += chars[k];
                segments.push_back(TitleSegment::tag(std::move(tag)));
                previous = &chars[i + n];
                i += n + 1;
                continue;
            }
        }
        buffer += chars[i];
        previous = &chars[i];
        ++i;
    }
    if (!buffer.empty()) segments.push_back(TitleSegment::text(std::move(buffer)));
    return segments;
}

std::string titleHTML(std::string_view title) {
    std::string out;
    for (const TitleSegment& s : splitTitleSegments(title)) {
        if (s.kind == TitleSegment::Kind::text)
            out += escaped(s.value);
        else
            out += "<span class=\"tag-chip\">" + escaped(s.value) + "</span>";
    }
    return out;
}

}  // namespace corvelane::PrintDocument
