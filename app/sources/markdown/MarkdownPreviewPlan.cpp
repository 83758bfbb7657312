/*
 * Turns note text into spans, fenced blocks, check boxes and hidden marker positions by scanning
 * it with ICU patterns and by line. Fence lines are found first and paired into blocks, and the
 * span scans then drop matches that overlap a block. The stretch variants scan only a part of the
 * text but return positions in the whole text, so a caller can put partial results among earlier
 * ones. Text comparison gives one edit, from which the lines to restyle follow, and marker hiding
 * works on finished spans and the active lines.
 */
#include "app/sources/markdown/MarkdownPreviewPlan.h"

#include "app/sources/markdown/MarkdownRegex.h"
#include "app/sources/markdown/MarkdownTextLines.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace corvelane {

using markdown::endOf;
using markdown::overlaps;

const char* toRawValue(MarkdownSpan::Style style) {
    switch (style) {
        case MarkdownSpan::Style::heading: return "heading";
        case MarkdownSpan::Style::bold: return "bold";
        case MarkdownSpan::Style::italic: return "italic";
        case MarkdownSpan::Style::strikethrough: return "strikethrough";
        case MarkdownSpan::Style::highlight: return "highlight";
        case MarkdownSpan::Style::code: return "code";
        case MarkdownSpan::Style::link: return "link";
        case MarkdownSpan::Style::image: return "image";
        case MarkdownSpan::Style::blockquote: return "blockquote";
        case MarkdownSpan::Style::list: return "list";
    }
    return "list";
}

namespace MarkdownPreviewPlan {

namespace {

constexpr std::u16string_view fence = u"```";

// Spaces and tabs, not line breaks: the white-space set that fence lines
// are trimmed by.
bool isBlank(char16_t unit) { return unit == u'\t' || u_charType(unit) == U_SPACE_SEPARATOR; }

// Fence ranges are sorted and disjoint, and the spans are looked up in
// ascending order, so a binary search suffices.
bool overlapsAnyFence(const std::vector<TextRange>& fences, TextRange range) {
    // Finds the first fence that ends after the range starts. If that one begins too late to
    // overlap, the later ones begin later still, so a single test settles it.
    auto after = std::upper_bound(fences.begin(), fences.end(), range.location,
                                  [](std::int64_t location, TextRange fence) { return location < endOf(fence); });
    return after != fences.end() && overlaps(*after, range);
}

// Markers are what the range holds on either side of the content. For "**ab**" at 5 the range is
// {5, 6} and the content {7, 2}, which gives markers {5, 2} and {9, 2}.
MarkdownSpan makeSpan(TextRange range, TextRange content, MarkdownSpan::Style style) {
    MarkdownSpan span{range, content, {}, style};
    if (content.location > range.location) span.markers.push_back({range.location, content.location - range.location});
    if (endOf(range) > endOf(content)) span.markers.push_back({endOf(content), endOf(range) - endOf(content)});
    return span;
}

bool startsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

MarkdownSpan inlineSpan(std::u16string_view text, TextRange match) {
    std::u16string_view matched = text.substr(match.location, match.length);
    // The inline pattern bars "]" from the label, so the first "]" is the one that closes it. For
    // "![a](u)" at 10, open is 1 and close is 3, so the content is {12, 1}, and the trailing
    // marker takes in the whole "](u)".
    if (startsWith(matched, u"![") || startsWith(matched, u"[")) {
        auto open = static_cast<std::int64_t>(matched.find(u'['));
        auto closePosition = matched.find(u']');
        auto close = closePosition == std::u16string_view::npos ? open : static_cast<std::int64_t>(closePosition);
        TextRange content{match.location + open + 1, std::max<std::int64_t>(0, close - open - 1)};
        return makeSpan(match, content, startsWith(matched, u"!") ? MarkdownSpan::Style::image : MarkdownSpan::Style::link);
    }
    MarkdownSpan::Style style = MarkdownSpan::Style::italic;
    std::int64_t width = 1;
    if (startsWith(matched, u"`")) {
        style = MarkdownSpan::Style::code;
    } else if (startsWith(matched, u"**")) {
        // Two stars must be tested here, because a match that fits none of these openings keeps
        // the italic default with its one-unit delimiter.
        style = MarkdownSpan::Style::bold;
        width = 2;
    } else if (startsWith(matched, u"~~")) {
        style = MarkdownSpan::Style::strikethrough;
        width = 2;
    } else if (startsWith(matched, u"==")) {
        style = MarkdownSpan::Style::highlight;
        width = 2;
    }
    // The delimiter is cut from both ends: "~~ab~~" at 4 has width 2 and leaves content {6, 2}.
    TextRange content{match.location + width, std::max<std::int64_t>(0, match.length - 2 * width)};
    return makeSpan(match, content, style);
}

const icu::RegexPattern* sharedCheckboxPattern() {
    // A function-local static is initialised once even when several threads arrive together. A
    // failed compile is kept too, so callers must check for null on every call.
    static const std::unique_ptr<icu::RegexPattern> pattern = markdown::compilePattern(checkboxPattern);
    return pattern.get();
}

}  // namespace

std::vector<TextRange> fenceLines(std::u16string_view text, TextRange stretch) {
    std::vector<TextRange> lines;
    TextRange clamped = markdown::clampToText(stretch, static_cast<std::int64_t>(text.size()));
    // Most notes hold no fence at all; then no line needs a look.
    if (text.substr(clamped.location, clamped.length).find(fence) == std::u16string_view::npos) return lines;
    std::int64_t position = clamped.location;
    while (position < endOf(clamped)) {
        // The line is looked up in the whole text rather than the stretch, so the ranges need no
        // shifting. Stepping to the line's end then moves on to the next line.
        TextRange line = markdown::lineRange(text, {position, 0});
        std::u16string_view content = text.substr(line.location, line.length);
        std::size_t first = 0;
        while (first < content.size() && isBlank(content[first])) ++first;
        if (startsWith(content.substr(first), fence)) lines.push_back(line);
        position = endOf(line);
    }
    return lines;
}

std::vector<TextRange> fenceRangesOfLines(const std::vector<TextRange>& lines, std::int64_t textLength) {
    std::vector<TextRange> fences;
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        std::int64_t start = lines[i].location;
        // Lines pair up in order as opener and closer, and an opener without a partner runs to the
        // end. Lines {0, 4}, {10, 4} and {20, 4} in a text of 50 units give the blocks {0, 14} and
        // {20, 30}. Adding or removing one line therefore changes the pairing of all lines below
        // it.
        std::int64_t end = i + 1 < lines.size() ? endOf(lines[i + 1]) : textLength;
        fences.push_back({start, end - start});
    }
    return fences;
}

std::vector<TextRange> fenceRanges(std::u16string_view text) {
    auto size = static_cast<std::int64_t>(text.size());
    return fenceRangesOfLines(fenceLines(text, {0, size}), size);
}

std::vector<MarkdownSpan> spans(std::u16string_view text) {
    return spans(text, {0, static_cast<std::int64_t>(text.size())}, fenceRanges(text));
}

std::vector<MarkdownSpan> spans(std::u16string_view text, TextRange stretch, const std::vector<TextRange>& fences) {
    std::vector<MarkdownSpan> found;
    TextRange clamped = markdown::clampToText(stretch, static_cast<std::int64_t>(text.size()));
    const std::u16string_view part = text.substr(clamped.location, clamped.length);
    const std::int64_t offset = clamped.location;
    auto shifted = [offset](TextRange range) {
        // A group that took no part in the match has a negative location, which must stay negative
        // and not be shifted into a seemingly real position.
        return range.location < 0 ? range : TextRange{range.location + offset, range.length};
    };
    auto block = markdown::compilePattern(blockPattern);
    if (!block) return found;
    markdown::forEachMatch(*block, part, [&](const markdown::RegexMatch& match) {
        TextRange range = shifted(match.whole());
        // Fences are in whole-text positions, so the match has to be shifted before this test.
        if (overlapsAnyFence(fences, range)) return;
        // Each alternative of the pattern has a marker group followed by a content group: 1 and 2
        // for headings, 3 and 4 for quotes, 5 and 6 for lists. The match starts at the line start,
        // so any indentation becomes part of the leading marker: "  # Hi" at 0 has the marker {0,
        // 4}.
        if (match.group(1).location >= 0) {
            found.push_back(makeSpan(range, shifted(match.group(2)), MarkdownSpan::Style::heading));
        } else if (match.group(3).location < 0) {
            found.push_back(makeSpan(range, shifted(match.group(6)), MarkdownSpan::Style::list));
        } else {
            found.push_back(makeSpan(range, shifted(match.group(4)), MarkdownSpan::Style::blockquote));
        }
    });
    auto inlines = markdown::compilePattern(inlinePattern);
    // Without a usable inline pattern the block spans are still returned.
    if (!inlines) return found;
    std::vector<MarkdownSpan> inlineSpans;
    markdown::forEachMatch(*inlines, part, [&](const markdown::RegexMatch& match) {
        TextRange range = shifted(match.whole());
        if (overlapsAnyFence(fences, range)) return;
        // The range is already in whole-text positions, so the whole text goes along with it, not
        // the part.
        inlineSpans.push_back(inlineSpan(text, range));
    });
    // Each scan yields its spans by location already, so a stable merge that
    // takes block spans first on equal starts is the stable sort of both.
    std::vector<MarkdownSpan> merged;
    merged.reserve(found.size() + inlineSpans.size());
    std::merge(std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()),
               std::make_move_iterator(inlineSpans.begin()), std::make_move_iterator(inlineSpans.end()),
               std::back_inserter(merged),
               [](const MarkdownSpan& a, const MarkdownSpan& b) { return a.range.location < b.range.location; });
    return merged;
}

std::vector<MarkdownTaskCheckbox> taskCheckboxes(std::u16string_view text) {
    return taskCheckboxes(text, {0, static_cast<std::int64_t>(text.size())});
}

std::vector<MarkdownTaskCheckbox> taskCheckboxes(std::u16string_view text, TextRange stretch) {
    std::vector<MarkdownTaskCheckbox> boxes;
    const icu::RegexPattern* pattern = sharedCheckboxPattern();
    if (!pattern) return boxes;
    TextRange clamped = markdown::clampToText(stretch, static_cast<std::int64_t>(text.size()));
    // The pattern sees this part alone. Its start counts as a line start, and a box whose token
    // ends exactly at its end is not matched, because the lookahead needs a white-space unit after
    // the token.
    const std::u16string_view part = text.substr(clamped.location, clamped.length);
    markdown::forEachMatch(*pattern, part, [&](const markdown::RegexMatch& match) {
        TextRange token = match.group(1);
        TextRange mark = match.group(2);
        // The token moves to whole-text positions while the mark is read from the part, so its
        // location stays unshifted. Both "x" and "X" count as ticked.
        boxes.push_back({{token.location + clamped.location, token.length}, part[mark.location] != u' '});
    });
    return boxes;
}

std::optional<std::u16string> togglingTaskCheckbox(std::u16string_view text, std::int64_t position) {
    for (const auto& box : taskCheckboxes(text)) {
        // The token's end is exclusive: a box at {2, 3} answers to positions 2, 3 and 4, but not
        // to 5.
        if (box.tokenRange.location <= position && position < endOf(box.tokenRange)) {
            std::u16string toggled(text);
            toggled.replace(box.tokenRange.location, box.tokenRange.length, box.checked ? u"[ ]" : u"[x]");
            return toggled;
        }
    }
    return std::nullopt;
}

TextRange changedLineRange(std::u16string_view oldText, std::u16string_view newText) {
    return changedLineRange(oldText, newText, textEdit(oldText, newText));
}

TextRange changedLineRange(std::u16string_view oldText, std::u16string_view newText, const MarkdownTextEdit& edit) {
    TextRange oldLines = markdown::lineRange(oldText, {edit.location, edit.oldLength});
    TextRange newLines = markdown::lineRange(newText, {edit.location, edit.newLength});
    // Both texts are searched, since deleting a fence line changes the blocks below just as typing
    // one does, and only the old lines still show it.
    bool fenceTouched = oldText.substr(oldLines.location, oldLines.length).find(fence) != std::u16string_view::npos ||
                        newText.substr(newLines.location, newLines.length).find(fence) != std::u16string_view::npos;
    if (fenceTouched) return {newLines.location, static_cast<std::int64_t>(newText.size()) - newLines.location};
    return newLines;
}

MarkdownTextEdit textEdit(std::u16string_view oldText, std::u16string_view newText, std::optional<TextRange> differing) {
    auto a = static_cast<std::int64_t>(oldText.size());
    auto b = static_cast<std::int64_t>(newText.size());
    // Where the texts are known to agree, they need no comparing.
    std::int64_t knownPrefix = 0;
    std::int64_t knownSuffix = 0;
    // Besides lying within the new text, the stretch must leave a prefix and a suffix that fit
    // side by side in the old text; otherwise both known lengths stay 0 and everything is
    // compared.
    if (differing && differing->location >= 0 && differing->length >= 0 && endOf(*differing) <= b &&
        differing->location <= a && b - endOf(*differing) <= a - differing->location) {
        knownPrefix = differing->location;
        knownSuffix = b - endOf(*differing);
    }
    std::int64_t p = std::min({knownPrefix, a, b});
    // Comparison carries on from the known prefix, so the result is the same with or without the
    // hint.
    p += markdown::commonPrefixLength(oldText.substr(p), newText.substr(p));
    // The known suffix is cut to what the prefix left in each text. Going from "aa" to "aaa" with
    // the hint {0, 1}, the known suffix is 2 but the prefix also grows to 2, so nothing is skipped
    // and the edit is {2, 0, 1}.
    std::int64_t skip = std::min({knownSuffix, a - p, b - p});
    a -= skip;
    b -= skip;
    std::int64_t suffix = markdown::commonSuffixLength(oldText.substr(p, a - p), newText.substr(p, b - p));
    a -= suffix;
    b -= suffix;
    return {p, a - p, b - p};
}

MarkdownPositionSet hiddenMarkers(const std::vector<MarkdownSpan>& spans, TextRange activeLines) {
    MarkdownPositionSet positions;
    for (const auto& span : spans) {
        // A span on the active lines keeps all its markers visible, including those that lie on
        // other lines.
        if (overlaps(span.range, activeLines)) continue;
        for (const auto& marker : span.markers) {
            for (std::int64_t position = marker.location; position < endOf(marker); ++position) {
                positions.push_back(position);
            }
        }
    }
    // Spans nest (a list item holds its emphasis), so markers can repeat.
    std::sort(positions.begin(), positions.end());
    // Only neighbouring duplicates are removed by unique, so the sort has to come first.
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

MarkdownPositionSet hidden(std::u16string_view text, TextRange selection, bool marked) {
    if (marked) return {};
    // The selection is widened to whole lines, so a caret anywhere on a line reveals the markers
    // of every span there.
    TextRange active = markdown::lineRange(text, selection);
    return hiddenMarkers(spans(text), active);
}

}  // namespace MarkdownPreviewPlan
}  // namespace corvelane
