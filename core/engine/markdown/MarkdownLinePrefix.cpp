// Line markers (headings, quotes, lists) apply to whole lines: every line the
// selection touches is rewritten, and each keeps its own line terminator.
#include "core/engine/markdown/MarkdownEditSteps.h"

#include <vector>

namespace corvelane::MarkdownEditSteps {
namespace {

bool isTerminator(char16_t ch) { return ch == u'\n' || ch == u'\r' || ch == 0x0085 || ch == 0x2028 || ch == 0x2029; }

// The length of the line terminator at `i` ("\r\n" is one terminator).
std::size_t terminatorLength(std::u16string_view text, std::size_t i) {
    // Zero means no terminator at this place, including a place past the end, so callers use the
    // result directly as a condition.
    if (i >= text.size() || !isTerminator(text[i])) return 0;
    return text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
}

// Walks back until the unit before is a terminator. In "a\r\nb", position 2 lies between "\r" and
// "\n", so the walk goes on to 0; position 3 is already a line start.
std::size_t lineStart(std::u16string_view text, std::size_t pos) {
    while (pos > 0) {
        char16_t before = text[pos - 1];
        // Between "\r" and "\n" is inside one terminator, not a line start.
        bool insideCRLF = before == u'\r' && pos < text.size() && text[pos] == u'\n';
        if (isTerminator(before) && !insideCRLF) break;
        --pos;
    }
    return pos;
}

// The end, terminator included, of the line that holds the unit at `pos`.
std::size_t lineEnd(std::u16string_view text, std::size_t pos) {
    if (pos > 0 && text[pos - 1] == u'\r' && pos < text.size() && text[pos] == u'\n') return pos + 1;
    // A last line without a terminator ends at the end of the text.
    while (pos < text.size()) {
        if (std::size_t t = terminatorLength(text, pos)) return pos + t;
        ++pos;
    }
    return pos;
}

// Both parts are views into the split text, which must outlive them.
struct Line {
    std::u16string_view content;
    std::u16string_view terminator;
};

// Joining the contents and terminators in order gives the block back unchanged: "a\r\nb" becomes
// "a" with "\r\n" and "b" with nothing.
std::vector<Line> splitLines(std::u16string_view block) {
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < block.size();) {
        if (std::size_t t = terminatorLength(block, i)) {
            lines.push_back({block.substr(start, i - start), block.substr(i, t)});
            i += t;
            start = i;
        } else {
            ++i;
        }
    }
    // A block that ends in a terminator gets no extra empty line, but an empty block still yields
    // one line. The result therefore has at least one element, which the caller's use of
    // lines.back() needs, and an empty line can receive a marker.
    if (start < block.size() || lines.empty()) lines.push_back({block.substr(start), {}});
    return lines;
}

bool isDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
bool isBullet(char16_t ch) { return ch == u'-' || ch == u'+' || ch == u'*'; }

// Matches of the marker patterns at the start of `s`; 0 when none.
std::size_t headingMarker(std::u16string_view s) {  // ^#{1,6}␠
    // Any level from 1 to 6 matches. "### a" gives 4, "#a" gives 0, and seven "#" give 0 because
    // the count stops at six and the next character is not a space.
    std::size_t n = 0;
    while (n < s.size() && n < 6 && s[n] == u'#') ++n;
    return n > 0 && n < s.size() && s[n] == u' ' ? n + 1 : 0;
}

std::size_t quoteMarker(std::u16string_view s) { return s.starts_with(u"> ") ? 2 : 0; }

std::size_t numberMarker(std::u16string_view s) {  // [0-9]+[.)]␠
    std::size_t n = 0;
    while (n < s.size() && isDigit(s[n])) ++n;
    // Two more units must follow the digits before they are read: "12. x" gives 4, while "1."
    // gives 0.
    if (n == 0 || n + 1 >= s.size() || (s[n] != u'.' && s[n] != u')') || s[n + 1] != u' ') return 0;
    return n + 2;
}

std::size_t listMarker(std::u16string_view s) {  // task, bullet or number marker
    // The task form is tested before the bullet because it also begins with a bullet and a space;
    // the other order would leave "[ ] " behind as content.
    if (s.size() >= 6 && isBullet(s[0]) && s[1] == u' ' && s[2] == u'[' &&
        (s[3] == u' ' || s[3] == u'x' || s[3] == u'X') && s[4] == u']' && s[5] == u' ')
        return 6;
    if (s.size() >= 2 && isBullet(s[0]) && s[1] == u' ') return 2;
    return numberMarker(s);
}

// Recognises any marker of the same family, not just the one asked for. That lets a command
// replace a related marker, such as a bullet by a number, instead of stacking a second one before
// it.
std::size_t markerLength(MarkdownFormat format, std::u16string_view s) {
    switch (format) {
    case MarkdownFormat::heading1:
    case MarkdownFormat::heading2:
    case MarkdownFormat::heading3: return headingMarker(s);
    case MarkdownFormat::quote: return quoteMarker(s);
    default: return listMarker(s);
    }
}

// A numbered list has no fixed prefix, since its marker depends on the line's position; it falls
// to the empty default and the caller handles it.
std::u16string_view prefix(MarkdownFormat format) {
    switch (format) {
    case MarkdownFormat::heading1: return u"# ";
    case MarkdownFormat::heading2: return u"## ";
    case MarkdownFormat::heading3: return u"### ";
    case MarkdownFormat::quote: return u"> ";
    case MarkdownFormat::bulletList: return u"- ";
    case MarkdownFormat::taskList: return u"- [ ] ";
    default: return {};
    }
}

std::u16string decimal(std::size_t n) {
    std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

// Splits every touched line into indentation, marker, remainder and terminator, then rebuilds them
// all: without the marker when every line already has it, else with the new marker in place of any
// old one.
MarkdownEdit linePrefixToggle(MarkdownFormat format, std::u16string_view text, TextRange selection) {
    // The lines from the selection's start to its last unit: a selection that
    // ends just after a line break stops at that break, not at the next line.
    const auto loc = static_cast<std::size_t>(selection.location);
    // For "a\nb" with selection {0, 2} the last unit is the break at 1, so just the first line is
    // touched. An empty selection uses its own position.
    const auto last = loc + static_cast<std::size_t>(selection.length > 0 ? selection.length - 1 : 0);
    const std::size_t start = lineStart(text, loc);
    const std::size_t end = lineEnd(text, last);
    const std::u16string_view block = text.substr(start, end - start);

    struct Parsed {
        std::u16string_view indentation, marker, remainder, terminator;
    };
    std::vector<Parsed> lines;
    for (const Line& line : splitLines(block)) {
        std::size_t indent = 0;
        while (indent < line.content.size() && (line.content[indent] == u' ' || line.content[indent] == u'\t')) ++indent;
        std::u16string_view rest = line.content.substr(indent);
        std::size_t m = markerLength(format, rest);
        lines.push_back({line.content.substr(0, indent), rest.substr(0, m), rest.substr(m), line.terminator});
    }

    // One line without the exact marker is enough to make the command set the format on all of
    // them. For numbered lists any number counts, so "7) " qualifies; for bullets "* " does not,
    // and is rewritten as "- ".
    bool carriesFormat = true;
    for (const Parsed& line : lines) {
        bool has = format == MarkdownFormat::numberedList
                       ? !line.marker.empty() && numberMarker(line.marker) == line.marker.size()
                       : line.marker == prefix(format);
        carriesFormat = carriesFormat && has;
    }

    std::u16string rebuilt;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        rebuilt.append(lines[i].indentation);
        // The old marker is not copied in either case. Heading 2 on "# a\nb" gives "## a\n## b";
        // numbering starts at 1 on the first touched line, whatever precedes it.
        if (!carriesFormat) {
            if (format == MarkdownFormat::numberedList)
                rebuilt.append(decimal(i + 1)).append(u". ");
            else
                rebuilt.append(prefix(format));
        }
        rebuilt.append(lines[i].remainder).append(lines[i].terminator);
    }

    // The selection covers the rebuilt lines without the final terminator, so repeating the
    // command touches the same lines. A bullet on "a\n" gives "- a\n", of which 4 - 1 = 3 units
    // are selected.
    const std::int64_t selected = length(rebuilt) - length(lines.back().terminator);
    return replace(text, TextRange{static_cast<std::int64_t>(start), static_cast<std::int64_t>(end - start)}, rebuilt,
                   TextRange{static_cast<std::int64_t>(start), selected});
}

}  // namespace corvelane::MarkdownEditSteps
