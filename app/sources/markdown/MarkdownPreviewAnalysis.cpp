#include "app/sources/markdown/MarkdownPreviewAnalysis.h"

#include "app/sources/markdown/MarkdownTextLines.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace corvelane {

using markdown::endOf;
using markdown::feedLineEnd;
using markdown::feedLineStart;

namespace {

// More than the box pattern's \s can match, never less.
bool maybeSpace(char16_t unit) {
    return unit <= 0x20 || u_isUWhiteSpace(unit) || u_isspace(unit) || u_isWhitespace(unit);
}

// A line that ends the ICU line-start rule inside itself (any terminator
// but its final line feed, or a control that some engines count as one).
bool breaksLines(char16_t unit) {
    return (unit < 0x20 && unit != u'\t' && unit != u'\n') || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

// A box match starts at a line start and, before its token, holds only white
// space and one bullet; its token ends the match. So no match can cross the
// line feed of a line with one line start that holds anything else.
bool noBoxMatchCrosses(std::u16string_view line) {
    bool other = false;
    for (char16_t unit : line) {
        if (breaksLines(unit)) return false;
        if (!maybeSpace(unit) && unit != u'-' && unit != u'*' && unit != u'+') other = true;
    }
    return other;
}

// Keeps the elements before `from` (by location, old text), drops those up to
// `oldTo`, moves the rest by `delta` and puts `found` in the gap.
template <typename T, typename Location, typename Shift>
void splice(std::vector<T>& items, std::int64_t from, std::int64_t oldTo, std::int64_t delta, std::vector<T> found,
            Location location, Shift shift) {
    auto first = std::lower_bound(items.begin(), items.end(), from,
                                  [&](const T& item, std::int64_t at) { return location(item) < at; });
    auto last = std::lower_bound(first, items.end(), oldTo,
                                 [&](const T& item, std::int64_t at) { return location(item) < at; });
    if (delta != 0) {
        for (auto it = last; it != items.end(); ++it) shift(*it, delta);
    }
    auto at = items.erase(first, last);
    items.insert(at, std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

void move(TextRange& range, std::int64_t delta) {
    if (range.location >= 0) range.location += delta;
}

}  // namespace

void MarkdownPreviewAnalysis::analyse(std::u16string_view text) {
    length_ = static_cast<std::int64_t>(text.size());
    fenceLines_ = MarkdownPreviewPlan::fenceLines(text, {0, length_});
    fences_ = MarkdownPreviewPlan::fenceRangesOfLines(fenceLines_, length_);
    spans_ = MarkdownPreviewPlan::spans(text, {0, length_}, fences_);
    boxes_ = MarkdownPreviewPlan::taskCheckboxes(text, {0, length_});
}

TextRange MarkdownPreviewAnalysis::update(std::u16string_view text, const MarkdownTextEdit& edit) {
    const auto size = static_cast<std::int64_t>(text.size());
    const std::int64_t delta = edit.newLength - edit.oldLength;
    if (edit.location < 0 || edit.oldLength < 0 || edit.newLength < 0 || length_ + delta != size ||
        edit.location + edit.newLength > size) {
        analyse(text);
        return {0, size};
    }
    // Whole line-feed lines around the edit, from the one before its start
    // (a CR there may have paired with an LF that the edit took), in both
    // texts: outside them the lines of the two texts are the same lines.
    const std::int64_t windowStart = feedLineStart(text, edit.location > 0 ? edit.location - 1 : 0);
    const std::int64_t windowEnd = std::max(windowStart, feedLineEnd(text, edit.location + edit.newLength + 1));
    const std::int64_t oldWindowEnd = windowEnd - delta;

    auto lineLocation = [](const TextRange& line) { return line.location; };
    auto moveLine = [](TextRange& line, std::int64_t by) { line.location += by; };
    splice(fenceLines_, windowStart, oldWindowEnd, delta,
           MarkdownPreviewPlan::fenceLines(text, {windowStart, windowEnd - windowStart}), lineLocation, moveLine);
    std::vector<TextRange> oldFences = std::move(fences_);
    fences_ = MarkdownPreviewPlan::fenceRangesOfLines(fenceLines_, size);

    // Where fencing changed: the blocks that differ once the old ones are
    // moved by the edit (outside the window the move is exact).
    auto moved = [&](std::int64_t p) { return p < windowStart ? p : p >= oldWindowEnd ? p + delta : windowStart; };
    auto same = [&](const TextRange& old, const TextRange& now) {
        return moved(old.location) == now.location && moved(endOf(old)) == endOf(now);
    };
    std::size_t front = 0;
    const std::size_t common = std::min(oldFences.size(), fences_.size());
    while (front < common && same(oldFences[front], fences_[front])) ++front;
    std::size_t back = 0;
    while (front + back < common &&
           same(oldFences[oldFences.size() - 1 - back], fences_[fences_.size() - 1 - back])) {
        ++back;
    }
    std::int64_t spanStart = windowStart;
    std::int64_t spanEnd = windowEnd;
    auto widen = [&](std::int64_t start, std::int64_t end) {
        spanStart = std::min(spanStart, feedLineStart(text, start));
        spanEnd = std::max(spanEnd, feedLineEnd(text, end));
    };
    for (std::size_t i = front; i + back < oldFences.size(); ++i) {
        widen(moved(oldFences[i].location), moved(endOf(oldFences[i])));
    }
    for (std::size_t i = front; i + back < fences_.size(); ++i) widen(fences_[i].location, endOf(fences_[i]));

    auto spanLocation = [](const MarkdownSpan& span) { return span.range.location; };
    auto moveSpan = [](MarkdownSpan& span, std::int64_t by) {
        move(span.range, by);
        move(span.content, by);
        for (auto& marker : span.markers) move(marker, by);
    };
    splice(spans_, spanStart, spanEnd - delta, delta,
           MarkdownPreviewPlan::spans(text, {spanStart, spanEnd - spanStart}, fences_), spanLocation, moveSpan);

    // Boxes: out to a line on each side that no match can cross.
    std::int64_t boxStart = windowStart;
    while (boxStart > 0) {
        std::int64_t previous = feedLineStart(text, boxStart - 1);
        if (noBoxMatchCrosses(text.substr(previous, boxStart - previous))) break;
        boxStart = previous;
    }
    std::int64_t boxEnd = windowEnd;
    while (boxEnd < size) {
        const std::int64_t lineStart = boxEnd;
        boxEnd = feedLineEnd(text, lineStart + 1);
        if (noBoxMatchCrosses(text.substr(lineStart, boxEnd - lineStart))) break;
    }
    auto boxLocation = [](const MarkdownTaskCheckbox& box) { return box.tokenRange.location; };
    auto moveBox = [](MarkdownTaskCheckbox& box, std::int64_t by) { box.tokenRange.location += by; };
    splice(boxes_, boxStart, boxEnd - delta, delta,
           MarkdownPreviewPlan::taskCheckboxes(text, {boxStart, boxEnd - boxStart}), boxLocation, moveBox);

    length_ = size;
    const std::int64_t start = std::min(spanStart, boxStart);
    return {start, std::max(spanEnd, boxEnd) - start};
}

}  // namespace corvelane
