// The formatting commands of a markdown editor as one pure function: from a
// command, the document text and the selection it computes the edited text,
// the selection to show afterwards and the single replacement that turns the
// old text into the new one, so that an editor applies it as one undoable
// change. Most commands toggle: on text that already carries the format they
// remove it. Positions and lengths count UTF-16 code units, as the editors'
// text views do. Invariant of every result: replacing `replacedRange` of the
// old text with `replacement` gives `text`. Pure; any thread.
#pragma once

#include "core/engine/markdown/MarkdownFormat.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

struct TextRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// The location an editor reports when there is no selection at all.
inline constexpr std::int64_t textRangeNotFound = std::numeric_limits<std::int64_t>::max();

struct MarkdownEdit {
    std::u16string text;       // the whole document after the edit
    TextRange selection;       // in the new text
    TextRange replacedRange;   // in the old text
    std::u16string replacement;
    bool operator==(const MarkdownEdit&) const = default;
};

namespace MarkdownEditing {

// Nothing when the selection is not valid: not found, negative, beyond the
// text, or with an end inside a surrogate pair or a combined character.
std::optional<MarkdownEdit> apply(MarkdownFormat format, std::u16string_view text, TextRange selection);

// The placeholder addresses that new links and images point to; a link or
// image is removed again only while it still points there.
inline constexpr std::u16string_view placeholderLinkAddress = u"https://example.com";
inline constexpr std::u16string_view placeholderImageAddress = u"https://example.com/image.png";

}  // namespace MarkdownEditing
}  // namespace corvelane
