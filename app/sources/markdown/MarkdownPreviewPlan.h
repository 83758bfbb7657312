// The analysis half of the native markdown editor: from a note's text it
// finds the markdown constructs (headings, quotes, list items, emphasis,
// highlight, code, links, images), where their syntax characters lie, the
// task check boxes, the fenced code blocks, the lines an edit touched and
// which syntax characters to hide; it ticks and unticks boxes. It keeps no
// state and draws nothing: MarkdownPreviewTextModel turns its results into
// styles, hidden characters and box glyphs.
//
// Every position and range counts UTF-16 code units of the whole text,
// matched as one UTF-16 string through ICU regular expressions (never
// std::regex, whose classes and look-behinds differ). Lines end at LF, CR,
// CRLF, U+0085, U+2028 and U+2029. Ill-formed text (lone surrogates) is
// analysed as it is and never split further.
//
// Pure functions; any thread. Nothing here throws for any text.
#pragma once

#include "core/engine/markdown/MarkdownEditing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelane {

struct MarkdownSpan {
    enum class Style { heading, bold, italic, strikethrough, highlight, code, link, image, blockquote, list };

    TextRange range;                  // the whole construct as matched
    TextRange content;                // the part that stays visible and is styled
    std::vector<TextRange> markers;   // before and after `content`, each only when not empty
    Style style = Style::list;

    bool operator==(const MarkdownSpan&) const = default;
};

const char* toRawValue(MarkdownSpan::Style style);

struct MarkdownTaskCheckbox {
    TextRange tokenRange;   // the three units "[", mark, "]"
    bool checked = false;
    bool operator==(const MarkdownTaskCheckbox&) const = default;
};

struct MarkdownImage {
    TextRange range;
    std::u16string alt;
    std::u16string url;                     // as written
    std::optional<std::string> localPath;   // a resolved file path (UTF-8)
    bool operator==(const MarkdownImage&) const = default;
};

// Turns an image URL text (UTF-8, as written) into a local file path.
class MarkdownImageResolving {
public:
    virtual ~MarkdownImageResolving() = default;
    virtual std::optional<std::string> localPath(const std::string& url) const = 0;
};

// A sorted list of distinct UTF-16 positions.
using MarkdownPositionSet = std::vector<std::int64_t>;

// One replacement between two texts that agree outside it: `oldLength`
// units of the old text at `location` became `newLength` units.
struct MarkdownTextEdit {
    std::int64_t location = 0;
    std::int64_t oldLength = 0;
    std::int64_t newLength = 0;
    bool operator==(const MarkdownTextEdit&) const = default;
};

namespace MarkdownPreviewPlan {

// The exact pattern texts; every backslash is a character of the pattern.
inline constexpr std::u16string_view blockPattern =
    uR"((?m)^[ \t]*(#{1,6})[ \t]+([^\n]+)|(?m)^[ \t]*([>])(?:[ \t]+)?([^\n]+)|(?m)^[ \t]*([-+*]|\d+\.)[ \t]+([^\n]+))";
inline constexpr std::u16string_view inlinePattern =
    uR"((?<!\\)(`[^`\n]{1,4096}`|\*\*[^*\n]{1,4096}\*\*|(?<!\*)\*[^*\n]{1,4096}\*(?!\*)|~~[^~\n]{1,4096}~~|==[^=\n]{1,4096}==|!\[[^]\n]{0,512}\]\([^()\n]{1,2048}\)|\[[^]\n]{1,512}\]\([^()\n]{1,2048}\)))";
inline constexpr std::u16string_view imagePattern = uR"((?<!\\)!\[([^]\n]{0,512})\]\(([^()\n]{1,2048})\))";
inline constexpr std::u16string_view checkboxPattern = uR"((?m)^\s*[-*+]\s+(\[([ xX])\])(?=\s))";

// Fenced code blocks: from a line whose text, less leading spaces and tabs,
// starts with "```" to the end of the next such line, or to the end of the
// text when none follows. In text order.
std::vector<TextRange> fenceRanges(std::u16string_view text);
// The lines of `stretch` (whole lines of the text) that open or close a
// fenced block, and the blocks that such lines of a whole text make.
std::vector<TextRange> fenceLines(std::u16string_view text, TextRange stretch);
std::vector<TextRange> fenceRangesOfLines(const std::vector<TextRange>& lines, std::int64_t textLength);

// Block spans and inline spans outside fenced blocks, by range location;
// spans starting at one position keep block-before-inline order.
std::vector<MarkdownSpan> spans(std::u16string_view text);
// The spans of `stretch`, which starts after a line feed (or at 0) and ends
// after one (or at the end): no match crosses a line feed, so they are the
// whole text's spans that lie there, given the whole text's fences.
std::vector<MarkdownSpan> spans(std::u16string_view text, TextRange stretch, const std::vector<TextRange>& fences);

// Every box of a list line, fenced or not, in text order. The pattern is
// compiled once per process.
std::vector<MarkdownTaskCheckbox> taskCheckboxes(std::u16string_view text);
// The boxes matched inside `stretch` alone; the whole text's boxes there
// when no match of the whole text crosses either end of it.
std::vector<MarkdownTaskCheckbox> taskCheckboxes(std::u16string_view text, TextRange stretch);

// The text with the first box whose token holds `position` flipped ("[ ]" for
// a ticked box, "[x]" otherwise), of the same length; nothing when no box
// holds the position.
std::optional<std::u16string> togglingTaskCheckbox(std::u16string_view text, std::int64_t position);

// The range of `newText` to restyle after `oldText` became it: the lines
// around the edit, or from their start to the end of the new text when the
// edited lines of either text hold "```".
TextRange changedLineRange(std::u16string_view oldText, std::u16string_view newText);
// The same from the edit that textEdit found between the two texts.
TextRange changedLineRange(std::u16string_view oldText, std::u16string_view newText, const MarkdownTextEdit& edit);
// The edit changedLineRange reads: the common prefix of the two texts, then
// the common suffix not reaching into it. `differing`, when given, is a
// stretch of the new text outside which the two are known to agree; then
// only the units inside it are compared. A stretch that cannot hold (out of
// the texts' bounds) is ignored.
MarkdownTextEdit textEdit(std::u16string_view oldText, std::u16string_view newText,
                          std::optional<TextRange> differing = std::nullopt);

// Every image, fenced or not; URLs holding "://" or starting with "data:"
// are never given to the resolver.
std::vector<MarkdownImage> images(std::u16string_view text, const MarkdownImageResolving* resolver);

// The marker positions of every span not touching the lines of the
// (clamped) selection; empty while input-method text is composed.
MarkdownPositionSet hidden(std::u16string_view text, TextRange selection, bool marked);
// The same rule over spans already computed for the text.
MarkdownPositionSet hiddenMarkers(const std::vector<MarkdownSpan>& spans, TextRange activeLines);

}  // namespace MarkdownPreviewPlan
}  // namespace corvelane
