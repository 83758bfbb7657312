/*
 * Pins how NoteLineWriter edits note text, using plain strings and hand-built drafts with no store
 * behind them. The tests go from splitting and replacing lines, through rewriting one checklist
 * line, to finding and rewriting it in a whole note. One rule recurs: if no line changes, the note
 * comes back untouched, CRLF included, while a real change joins the lines with bare line feeds.
 */
#include "core/services/NoteLineWriter.h"

#include <gtest/gtest.h>

using namespace corvelane;

namespace {

NoteTaskLineDraft lineDraft(std::string title, std::string text, std::int64_t line, std::string indent = "") {
    NoteTaskLineDraft draft;
    draft.title = std::move(title);
    draft.text = std::move(text);
    draft.line = line;
    draft.lines = {line};
    draft.indent = std::move(indent);
    return draft;
}

}  // namespace

// Indexes count from zero; negative and past-the-end ones are ignored, and a repeated one replaces
// its line once. One hit at index 1 turns both CRLF breaks into line feeds, even the one before an
// untouched line. A trailing break leaves an empty last line, so "a\nb\n" has an index 2 to
// replace.
TEST(NoteLineReplacement, ReplacesListedLinesAndKeepsUntouchedTextByteForByte) {
    struct Case {
        std::string text;
        std::vector<std::int64_t> indexes;
        std::string expected;
    };
    const Case cases[] = {
        {"a\r\nb\r\nc", {}, "a\r\nb\r\nc"},
        {"a\r\nb\r\nc", {-1, 3, 99}, "a\r\nb\r\nc"},
        {"a\r\nb\r\nc", {1}, "a\nR\nc"},
        {"a\nb\n", {2}, "a\nb\nR"},
        {"a\nb\nc", {0, 2}, "R\nb\nR"},
        {"a\nb", {1, 1}, "a\nR"},
        {"a\rb\nc", {1}, "a\rb\nR"},  // a lone carriage return is no line break
        {"", {0}, "R"},
        {"任务 ✅\r\n第二行", {1}, "任务 ✅\nR"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoteLineWriter::replacingLines(c.text, c.indexes, "R"), c.expected) << c.text;
    }
}

TEST(NoteLineReplacement, SplitsLinesLikeTheEngine) {
    EXPECT_EQ(NoteLineWriter::noteLines("a\r\nb\n\nc\n"), (std::vector<std::string>{"a", "b", "", "c", ""}));
    EXPECT_EQ(NoteLineWriter::noteLines(""), (std::vector<std::string>{""}));
}

// The title is swapped in place, so indent, bullet, tags, dates and inner spacing survive. The
// mark changes only when its state differs: [X] already counts as completed and keeps its capital.
TEST(TaskLineRewrite, ChangesOnlyTheMarkAndTheTitle) {
    struct Case {
        std::string line;
        std::string title;      // the draft's title as the engine read it
        std::string newTitle;
        bool completed;
        std::string expected;
    };
    const Case cases[] = {
        {"- [ ] Buy milk", "Buy milk", "Buy milk", true, "- [x] Buy milk"},
        {"- [x] Buy milk", "Buy milk", "Buy milk", false, "- [ ] Buy milk"},
        {"- [X] Buy milk", "Buy milk", "Buy oat milk", true, "- [X] Buy oat milk"},
        {"  * [ ] Pay #bills ⏳ 2025-03-04 📅 2025-03-05", "Pay #bills", "Pay rent #bills", true,
         "  * [x] Pay rent #bills ⏳ 2025-03-04 📅 2025-03-05"},
        {"\t+ [ ] 买菜 #家务 🔁 every week", "买菜", "买水果 🍎", false, "\t+ [ ] 买水果 🍎 #家务 🔁 every week"},
        {"- [ ]  spaced  title  #t", "spaced  title", "new", true, "- [x]  new  #t"},
    };
    for (const auto& c : cases) {
        // The text starts two bytes after the bracket: in "- [ ] Buy milk" the bracket is at 4, so
        // the text begins at 6. The double-spaced case keeps one leading space.
        NoteTaskLineDraft draft = lineDraft(c.title, c.line.substr(c.line.find(']') + 2), 0);
        EXPECT_EQ(NoteLineWriter::rewrittenTaskLine(c.line, draft, c.title, c.newTitle, c.completed), c.expected)
            << c.line;
    }
}

// Covers no checkbox, an unknown mark, and a title the line does not contain. The line is then
// built anew from the draft's indent, the mark and the new title.
TEST(TaskLineRewrite, ALineOfAnotherShapeBecomesAPlainChecklistLine) {
    NoteTaskLineDraft draft = lineDraft("Call", "Call", 0, "  ");
    EXPECT_EQ(NoteLineWriter::rewrittenTaskLine("  Call", draft, "Call", "Call Bob", true), "  - [x] Call Bob");
    EXPECT_EQ(NoteLineWriter::rewrittenTaskLine("  - [?] Call", draft, "Call", "Call", false), "  - [ ] Call");
    EXPECT_EQ(NoteLineWriter::rewrittenTaskLine("  - [ ] Other", draft, "Call", "Call", false), "  - [ ] Call");
}

TEST(TaskLineRewrite, RewritesTheFirstListedLineOfTheNoteAndLeavesAReadyLineAlone) {
    NoteTaskLineDraft draft = lineDraft("Two", "Two 📅 2025-01-01", 1, "  ");
    const std::string note = "# Plan\r\n  - [ ] Two 📅 2025-01-01\r\nend";
    EXPECT_EQ(NoteLineWriter::rewritingTaskLine(note, draft, "Two", "Two", true),
              "# Plan\n  - [x] Two 📅 2025-01-01\nend");
    // Already reading as the new text: the note stays byte for byte, CRLF included.
    EXPECT_EQ(NoteLineWriter::rewritingTaskLine(note, draft, "Two", "Two", false), note);
    // Index 7 lies beyond the note's three lines, so even a new title and mark change nothing.
    NoteTaskLineDraft outside = draft;
    outside.lines = {7};
    EXPECT_EQ(NoteLineWriter::rewritingTaskLine(note, outside, "Two", "Three", true), note);
}

TEST(TaskLineRewrite, FindsTheLineByTitleOrText) {
    std::vector<NoteTaskLineDraft> lines = {lineDraft("A", "A #x", 0), lineDraft("B", "B", 1),
                                            lineDraft("A #x", "A #x 📅 2025-01-01", 2)};
    auto byTitle = NoteLineWriter::taskLineForTitle(lines, "B");
    ASSERT_TRUE(byTitle);
    EXPECT_EQ(byTitle->index, 1u);
    EXPECT_EQ(byTitle->titleSpan, "B");
    // The first line matching by either field wins, and the matched field is the span.
    auto byText = NoteLineWriter::taskLineForTitle(lines, "A #x");
    ASSERT_TRUE(byText);
    EXPECT_EQ(byText->index, 0u);
    EXPECT_EQ(byText->titleSpan, "A #x");
    // Canonically equal titles match (e + combining acute against é).
    std::vector<NoteTaskLineDraft> accented = {lineDraft("caf\xC3\xA9", "caf\xC3\xA9", 0)};
    EXPECT_TRUE(NoteLineWriter::taskLineForTitle(accented, "cafe\xCC\x81"));
    EXPECT_FALSE(NoteLineWriter::taskLineForTitle(lines, "C"));
}
