#include "app/sources/markdown/MarkdownTextLines.h"

#include <algorithm>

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
