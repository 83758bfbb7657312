#include "app/sources/markdown/MarkdownTextLines.h"

#include <algorithm>
#include <cstring>

namespace corvelane::markdown {

bool isLineTerminator(char16_t unit) {
    return unit == u'\n' || unit == u'\r' || unit == u'\u0085' || unit == u'\u2028' || unit == u'\u2029';
}

namespace {

// The start of the line holding `position` (a position inside a CRLF pair
// belongs to the line that the pair ends).
std::int64_t lineStart(std::u16string_view text, std::int64_t position) {
    std::int64_t start = position;
    if (start < static_cast<std::int64_t>(text.size()) && start > 0 && text[start] == u'\n' && text[start - 1] == u'\r') {
        --start;
    }
    while (start > 0 && !isLineTerminator(text[start - 1])) --start;
    return start;
}

// The end, terminator included, of the line holding `position`.
std::int64_t lineEnd(std::u16string_view text, std::int64_t position) {
    auto size = static_cast<std::int64_t>(text.size());
    std::int64_t end = position;
    while (end < size && !isLineTerminator(text[end])) ++end;
    if (end < size) {
        if (text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n') ++end;
        ++end;
    }
    return end;
}

}  // namespace

std::int64_t feedLineStart(std::u16string_view text, std::int64_t position) {
    if (position <= 0) return 0;
    auto found = text.substr(0, static_cast<std::size_t>(position)).rfind(u'\n');
    return found == std::u16string_view::npos ? 0 : static_cast<std::int64_t>(found) + 1;
}

std::int64_t feedLineEnd(std::u16string_view text, std::int64_t position) {
    auto size = static_cast<std::int64_t>(text.size());
    if (position >= size) return size;
    if (position > 0 && text[position - 1] == u'\n') return position;
    auto found = text.find(u'\n', static_cast<std::size_t>(position));
    return found == std::u16string_view::npos ? size : static_cast<std::int64_t>(found) + 1;
}

namespace {
// Whole blocks go through memcmp, which is many times faster than a loop
// over units on texts of megabytes; the unit loop finds the place inside
// the first block that differs.
constexpr std::size_t block = 2048;
}  // namespace

std::int64_t commonPrefixLength(std::u16string_view a, std::u16string_view b) {
    std::size_t limit = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i + block <= limit && std::memcmp(a.data() + i, b.data() + i, block * sizeof(char16_t)) == 0) i += block;
    while (i < limit && a[i] == b[i]) ++i;
    return static_cast<std::int64_t>(i);
}

std::int64_t commonSuffixLength(std::u16string_view a, std::u16string_view b) {
    std::size_t limit = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i + block <= limit &&
           std::memcmp(a.data() + a.size() - i - block, b.data() + b.size() - i - block, block * sizeof(char16_t)) == 0) {
        i += block;
    }
    while (i < limit && a[a.size() - 1 - i] == b[b.size() - 1 - i]) ++i;
    return static_cast<std::int64_t>(i);
}

TextRange clampToText(TextRange range, std::int64_t length) {
    std::int64_t start = std::clamp<std::int64_t>(range.location, 0, length);
    std::int64_t count = std::clamp<std::int64_t>(range.length, 0, length - start);
    return {start, count};
}

TextRange lineRange(std::u16string_view text, TextRange range) {
    TextRange clamped = clampToText(range, static_cast<std::int64_t>(text.size()));
    std::int64_t start = lineStart(text, clamped.location);
    std::int64_t last = clamped.length > 0 ? endOf(clamped) - 1 : clamped.location;
    // The LF of a CRLF pair ends the same line as its CR.
    if (clamped.length > 0 && text[last] == u'\r' && last + 1 < static_cast<std::int64_t>(text.size()) &&
        text[last + 1] == u'\n') {
        ++last;
    }
    return {start, lineEnd(text, last) - start};
}

}  // namespace corvelane::markdown
