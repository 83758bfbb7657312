// Line and range arithmetic on UTF-16 text, shared by the markdown preview's
// plan and its text model. Lines end at LF, CR, CRLF (one terminator),
// U+0085, U+2028 and U+2029; a line's range includes its terminator.
// Positions and lengths count UTF-16 code units. Pure; any thread.
#pragma once

#include "core/engine/markdown/MarkdownEditing.h"

#include <cstdint>
#include <string_view>

namespace corvelane::markdown {

bool isLineTerminator(char16_t unit);

// The lines touching `range`: from the start of the line holding its start
// to the end (terminator included) of the line holding its last unit, or
// its start when it is empty. The range is clamped to the text first.
TextRange lineRange(std::u16string_view text, TextRange range);

inline std::int64_t endOf(TextRange range) { return range.location + range.length; }

// True when the two ranges share at least one unit.
inline bool overlaps(TextRange a, TextRange b) {
    return a.location < endOf(b) && b.location < endOf(a) && a.length > 0 && b.length > 0;
}

// The start of the line-feed line holding `position`: just after the last
// line feed before it, or 0. No match of the preview's block and inline
// patterns crosses a line feed, so these lines can be analysed apart.
std::int64_t feedLineStart(std::u16string_view text, std::int64_t position);
// The end of the line-feed line that `position` is in or starts: `position`
// itself just after a line feed, else just after the next line feed, or the
// end of the text.
std::int64_t feedLineEnd(std::u16string_view text, std::int64_t position);

// The number of leading (trailing) units the two texts share.
std::int64_t commonPrefixLength(std::u16string_view a, std::u16string_view b);
std::int64_t commonSuffixLength(std::u16string_view a, std::u16string_view b);

// The selection clamped to a text of `length` units: start at most the
// length, length at most what remains; negative values count as 0.
TextRange clampToText(TextRange range, std::int64_t length);

}  // namespace corvelane::markdown
