// The text-only half of the note line writer: line splitting, line
// replacement and the rewrite of one checklist line.
#include "core/services/NoteLineWriter.h"

#include "core/base/Text.h"

namespace corvelane::NoteLineWriter {

namespace {

// Drops a '\r' only when a '\n' directly follows. A lone '\r' stays in the text and starts no new
// line: "a\r\nb\rc" becomes "a\nb\rc", two lines.
std::string normalisedLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

// Undoes the split of noteLines: n lines get n-1 breaks, so the empty last line of a text ending
// in '\n' is what brings that final break back.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        out += lines[i];
    }
    return out;
}

// The fallback of rewrittenTaskLine for a line it can't edit in place; whatever else stood on the
// line is lost.
std::string plainTaskLine(const std::string& indent, const std::string& title, bool completed) {
    return indent + (completed ? "- [x] " : "- [ ] ") + title;
}

}  // namespace

std::vector<std::string> noteLines(const std::string& text) {
    std::string normalised = normalisedLineBreaks(text);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t end = normalised.find('\n', start);
        if (end == std::string::npos) {
            // What follows the last break is pushed even when empty, so the result is never empty:
            // "" gives one empty line and "a\n" gives "a" and "".
            lines.push_back(normalised.substr(start));
            return lines;
        }
        lines.push_back(normalised.substr(start, end - start));
        start = end + 1;
    }
}

std::string replacingLines(const std::string& in, const std::vector<std::int64_t>& lineIndexes,
                           const std::string& with) {
    if (lineIndexes.empty()) return in;
    std::vector<std::string> lines = noteLines(in);
    bool replaced = false;
    for (std::int64_t index : lineIndexes) {
        if (index < 0 || index >= static_cast<std::int64_t>(lines.size())) continue;
        // Lines are overwritten, not added or removed, so the indexes still to come keep pointing
        // at the right lines.
        lines[static_cast<std::size_t>(index)] = with;
        replaced = true;
    }
    // Joining would turn "\r\n" into "\n", so with no index in range the original text goes back
    // instead.
    return replaced ? joined(lines) : in;
}

std::string quotedTaskTitle(const std::string& title) {
    std::string out = "\"";
    for (char c : title) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Lines are tried in order, title before whole text on each, so an earlier line matching by its
// text wins over a later one matching by its title.
std::optional<TaskLineMatch> taskLineForTitle(const std::vector<NoteTaskLineDraft>& taskLines,
                                              const std::string& storedTitle) {
    for (std::size_t i = 0; i < taskLines.size(); ++i) {
        if (unicodeEquals(taskLines[i].title, storedTitle)) {
            // A quoted title stands on its line with its quotes.
            std::string quoted = quotedTaskTitle(taskLines[i].title);
            // The quotes belong to the span so that the rewrite replaces them too; otherwise the
            // new title would end up inside the old quotes. The span is built from the line's own
            // draft, not from `storedTitle`, because rewrittenTaskLine looks it up byte for byte.
            if (taskLines[i].text.rfind(quoted, 0) == 0) return TaskLineMatch{i, quoted};
            return TaskLineMatch{i, taskLines[i].title};
        }
        if (unicodeEquals(taskLines[i].text, storedTitle)) return TaskLineMatch{i, taskLines[i].text};
    }
    return std::nullopt;
}

std::string rewrittenTaskLine(const std::string& line, const NoteTaskLineDraft& draft,
                              const std::string& titleSpan, const std::string& title, bool completed) {
    // <indent><bullet> [<mark>] <text>: find the mark and the title's place.
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || (line[i] != '-' && line[i] != '*' && line[i] != '+')) {
        return plainTaskLine(draft.indent, title, completed);
    }
    ++i;
    std::size_t afterBullet = i;
    while (i < line.size() && line[i] == ' ') ++i;
    // At least one space must follow the bullet, so "-[ ] a" takes the fallback. The length test
    // comes before the indexing and keeps line[i + 2] within the line.
    if (i == afterBullet || i + 2 >= line.size() || line[i] != '[' || line[i + 2] != ']') {
        return plainTaskLine(draft.indent, title, completed);
    }
    std::size_t markAt = i + 1;
    char mark = line[markAt];
    if (mark != ' ' && mark != 'x' && mark != 'X') return plainTaskLine(draft.indent, title, completed);
    std::size_t restAt = markAt + 2;
    // The search starts behind the "]", so a title can't match the mark: in "- [x] x" the mark is
    // at 3, the search starts at 5 and finds the title at 6.
    std::size_t titleAt = titleSpan.empty() ? std::string::npos : line.find(titleSpan, restAt);
    if (titleAt == std::string::npos) return plainTaskLine(draft.indent, title, completed);

    // A completed line keeps its mark as typed, so "X" isn't turned into "x".
    char newMark = completed ? (mark == ' ' ? 'x' : mark) : ' ';
    std::string out = line.substr(0, markAt);
    out += newMark;
    // Copies from the "]" up to the title. For "- [ ] Buy milk today" with the span "Buy milk",
    // markAt is 3 and titleAt is 6, so the two characters "] " are copied and " today" follows the
    // new title.
    out.append(line, markAt + 1, titleAt - markAt - 1);
    out += title;
    out.append(line, titleAt + titleSpan.size(), std::string::npos);
    return out;
}

std::string rewritingTaskLine(const std::string& in, const NoteTaskLineDraft& draft, const std::string& titleSpan,
                              const std::string& title, bool completed) {
    if (draft.lines.empty()) return in;
    std::int64_t first = draft.lines.front();
    std::vector<std::string> lines = noteLines(in);
    if (first < 0 || first >= static_cast<std::int64_t>(lines.size())) return in;
    const std::string& oldLine = lines[static_cast<std::size_t>(first)];
    std::string newLine = rewrittenTaskLine(oldLine, draft, titleSpan, title, completed);
    // A line that already reads right leaves the note as it is, line breaks included.
    if (newLine == oldLine) return in;
    return replacingLines(in, {first}, newLine);
}

}  // namespace corvelane::NoteLineWriter
