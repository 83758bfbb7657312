/*
 * Computes text edits as plain values: replace builds the new document and the record of the
 * change, and wrapToggle decides which range to replace and what to select afterwards. No range is
 * checked here, so callers must pass ranges that lie inside the text.
 */
#include "core/engine/markdown/MarkdownEditSteps.h"

#include <algorithm>

namespace corvelane::MarkdownEditSteps {

MarkdownEdit replace(std::u16string_view text, TextRange replaced, std::u16string_view replacement,
                     TextRange selection) {
    // The casts and the subtraction below are unsigned, so a negative or overlong range would wrap
    // to a huge size.
    const auto start = static_cast<std::size_t>(replaced.location);
    const auto count = static_cast<std::size_t>(replaced.length);
    std::u16string edited;
    edited.reserve(text.size() - count + replacement.size());
    edited.append(text.substr(0, start));
    edited.append(replacement);
    edited.append(text.substr(start + count));
    return MarkdownEdit{std::move(edited), selection, replaced, std::u16string(replacement)};
}

MarkdownEdit wrapToggle(std::u16string_view text, TextRange selection, std::u16string_view opening,
                        std::u16string_view closing, std::u16string_view placeholder) {
    const std::int64_t o = length(opening);
    const std::int64_t c = length(closing);
    const std::int64_t loc = selection.location;
    const std::int64_t len = selection.length;
    const std::u16string_view selected = text.substr(static_cast<std::size_t>(loc), static_cast<std::size_t>(len));

    // The length test keeps the two markers from sharing characters: a lone "_" starts and ends
    // with "_" but is shorter than both markers together.
    if (len >= o + c && selected.starts_with(opening) && selected.ends_with(closing)) {
        std::u16string_view inner = selected.substr(static_cast<std::size_t>(o), static_cast<std::size_t>(len - o - c));
        return replace(text, selection, inner, TextRange{loc, length(inner)});
    }
    // The bounds come first so that neither substr starts outside the text. With "**a**" and
    // selection {2, 1}, the range {0, 5} becomes "a" and the new selection is {0, 1}.
    if (loc >= o && loc + len + c <= length(text) &&
        text.substr(static_cast<std::size_t>(loc - o), static_cast<std::size_t>(o)) == opening &&
        text.substr(static_cast<std::size_t>(loc + len), static_cast<std::size_t>(c)) == closing) {
        return replace(text, TextRange{loc - o, o + len + c}, selected, TextRange{loc - o, len});
    }
    std::u16string_view body = selected.empty() ? placeholder : selected;
    std::u16string wrapped;
    wrapped.append(opening).append(body).append(closing);
    // The new selection skips the opening marker and covers just the body, so the same command run
    // again finds the markers around it and removes them.
    return replace(text, selection, wrapped, TextRange{loc + o, length(body)});
}

std::size_t longestBacktickRun(std::u16string_view text) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (char16_t ch : text) {
        run = ch == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace corvelane::MarkdownEditSteps
