// The markdown editor's behaviour over a recording surface that keeps its
// marks the way a text widget does (they move with the text, inserted text
// carries none): loading, caret moves, typing, fences, composing and box
// clicks; and the UTF-16 / code point map the GTK view converts with.
#include "app/sources/markdown/MarkdownPreviewTextModel.h"
#include "app/sources/markdown/MarkdownTextLines.h"
#include "app/sources/markdown/Utf16CodePointMap.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace corvelane {
namespace {

using Style = MarkdownSpan::Style;

// Stands in for the widget on both sides: the model reads and changes it through the overrides,
// while the tests drive it through type(), moveCaret() and undo(), which call back into the model.
// It keeps its own copy of the hidden marks, moved by its own arithmetic, so that the two sides
// can be compared after each step.
class RecordingSurface final : public MarkdownPreviewSurface {
public:
    // Set by the fixture. It has to be set before the first edit or caret move, as those paths use
    // it without a null check.
    MarkdownPreviewTextModel* model = nullptr;
    std::u16string content;
    TextRange caret;
    bool composingText = false;
    // Whole earlier texts, one for each user edit, newest last. Carets and marks are not kept with
    // them.
    std::vector<std::u16string> undoStack;
    // One range for each restyle() call, in order: its size tells whether a step restyled at all
    // and back() tells what the latest pass covered. lastRuns holds the runs of that latest pass
    // only.
    std::vector<TextRange> restyles;
    std::vector<MarkdownStyleRun> lastRuns;
    // One entry for each hidden UTF-16 unit, not for each range.
    std::set<std::int64_t> hiddenMarks;
    MarkdownTaskGlyphs glyphs;

    const std::u16string& text() const override { return content; }
    TextRange selection() const override { return caret; }
    bool composing() const override { return composingText; }
    // Calls nothing on the model, so a load reports no change through this path. It leaves the
    // caret at 0, and the model has to move it afterwards with setSelection().
    void replaceAllIrreversibly(std::u16string_view text) override {
        content = text;
        undoStack.clear();
        hiddenMarks.clear();
        caret = {0, 0};
    }
    // Notifies the model even if the selection is the same, and also when the model itself is the
    // caller, so the model is re-entered here.
    void setSelection(TextRange selection) override {
        caret = selection;
        model->selectionDidChange();
    }
    void restyle(TextRange range, const std::vector<MarkdownStyleRun>& runs) override {
        restyles.push_back(range);
        lastRuns = runs;
    }
    void changeHidden(const std::vector<MarkdownHiddenChange>& changes) override {
        for (const auto& change : changes) {
            for (auto p = change.range.location; p < change.range.location + change.range.length; ++p) {
                // The casts to void give both branches one type, as insert() and erase() return
                // different ones. A change {8, 2} touches positions 8 and 9, and later changes in
                // the list win over earlier ones.
                change.hidden ? (void)hiddenMarks.insert(p) : (void)hiddenMarks.erase(p);
            }
        }
    }
    void showTaskGlyphs(const MarkdownTaskGlyphs& shown) override { glyphs = shown; }
    // The path of a box toggle: one undo entry, and the caret keeps its number, whereas type()
    // puts it behind the new text.
    void replaceAsUser(TextRange range, std::u16string_view replacement) override {
        undoStack.push_back(content);
        edit(range, replacement);
        model->textDidChange();
    }

    // What a keystroke does: one replacement, the caret after it.
    void type(TextRange range, std::u16string_view replacement) {
        // The snapshot is taken before the edit so that undo() brings back the text without it.
        // The caret is set before textDidChange(), so that the model sees the line just typed in
        // as the caret's line.
        undoStack.push_back(content);
        edit(range, replacement);
        caret = {range.location + static_cast<std::int64_t>(replacement.size()), 0};
        model->textDidChange();
    }
    void moveCaret(std::int64_t position) { setSelection({position, 0}); }
    // The one change that reaches the model without a textWillChange() before it. Neither the
    // marks nor the caret are adjusted here, so the model has only the new text to work out what
    // happened. The stack must not be empty.
    void undo() {
        content = undoStack.back();
        undoStack.pop_back();
        model->textDidChange();
    }

private:
    // The model is told first, while `content` is still the old text and `range` still fits it.
    // Marks before the range stay, marks inside it go, and marks from its end on shift by `delta`:
    // replacing {3, 2} with 5 units keeps 2, drops 3 and 4 and moves 5 to 8. With an empty range a
    // mark right at the insertion point moves too, so the inserted text carries none.
    void edit(TextRange range, std::u16string_view replacement) {
        model->textWillChange(range, static_cast<std::int64_t>(replacement.size()));
        std::set<std::int64_t> moved;
        auto delta = static_cast<std::int64_t>(replacement.size()) - range.length;
        for (auto p : hiddenMarks) {
            if (p < range.location) moved.insert(p);
            if (p >= range.location + range.length) moved.insert(p + delta);
        }
        hiddenMarks = moved;
        content.replace(range.location, range.length, replacement);
    }
};

// Ties a model and a recording surface to each other and records each onChange call, so that a
// test can check the text, the marks and the reports together.
class MarkdownPreviewTextViewModel : public ::testing::Test {
protected:
    MarkdownPreviewTextViewModel() : model(surface) {
        surface.model = &model;
        model.onChange = [this](const std::u16string& text, bool composing) {
            changes.push_back({text, composing});
        };
    }

    // Two checks in one: the surface's marks, moved along with its edits, equal the model's set,
    // and that set equals one worked out afresh from the whole text. The first catches a wrong or
    // missing hidden change, the second a model that drifted over several edits.
    void expectMarksMatchTheModel() {
        EXPECT_EQ(std::vector<std::int64_t>(surface.hiddenMarks.begin(), surface.hiddenMarks.end()), model.hidden());
        EXPECT_EQ(model.hidden(),
                  [&] {
                      auto expected = MarkdownPreviewPlan::hidden(surface.content, surface.caret, false);
                      // A drawn box takes the place of its opening bracket, so only the two units
                      // after it are hidden: the box at 10 adds 11 and 12.
                      for (const auto& [location, checked] : model.taskGlyphs()) {
                          expected.push_back(location + 1);
                          expected.push_back(location + 2);
                      }
                      // The box positions were appended behind the others and may repeat some of
                      // them, while the comparison needs ascending positions without repeats.
                      std::sort(expected.begin(), expected.end());
                      expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
                      return expected;
                  }());
    }

    // Types one of `pieces` over up to `removable` - 1 units somewhere.
    template <std::size_t count>
    void typeAtRandom(std::mt19937& random, const std::u16string (&pieces)[count], int removable) {
        // `at` can equal the size, which appends, and the removed length is cut at the end of the
        // text. `removable` must be above zero, as it is a divisor.
        const auto size = static_cast<std::int64_t>(surface.content.size());
        std::int64_t at = static_cast<std::int64_t>(random() % (size + 1));
        std::int64_t removed = std::min<std::int64_t>(static_cast<std::int64_t>(random() % removable), size - at);
        // Never split a surrogate pair, as no widget does.
        auto inPair = [&](std::int64_t p) {
            return p > 0 && p < static_cast<std::int64_t>(surface.content.size()) && surface.content[p] >= 0xDC00 &&
                   surface.content[p] <= 0xDFFF;
        };
        // The order matters, as the end is checked from the start already moved. In "a😀b" with
        // `at` 2 and `removed` 1, the start falls between the halves and becomes 1; the end is
        // then 2, still between them, so `removed` grows to 2 and the whole emoji is replaced.
        if (inPair(at)) --at;
        if (inPair(at + removed)) ++removed;
        surface.type({at, removed}, pieces[random() % count]);
    }

    // Declared before the model, so it is built first and destroyed last; the model is constructed
    // on it.
    RecordingSurface surface;
    MarkdownPreviewTextModel model;
    std::vector<std::pair<std::u16string, bool>> changes;
};

// "**b** x\n" 0..7, "- [x] done\n" 8..18, "## Head" 19..25.
const std::u16string note = u"**b** x\n- [x] done\n## Head";

TEST_F(MarkdownPreviewTextViewModel, LoadPutsTheCaretAtTheEndWithNoUndoAndNoChange) {
    // Put there by hand so that the load has an undo entry to drop.
    surface.undoStack.push_back(u"earlier");
    model.load(note);
    EXPECT_EQ(surface.content, note);
    EXPECT_EQ(surface.caret, (TextRange{26, 0}));
    EXPECT_TRUE(surface.undoStack.empty());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(surface.restyles, (std::vector<TextRange>{{0, 26}}));
    // The runs cover the content without its markers: the "b" at 2 between its asterisks, and
    // "Head" at 22, after the two number signs and the space at 19 to 21.
    EXPECT_EQ(surface.lastRuns, (std::vector<MarkdownStyleRun>{{{2, 1}, Style::bold, 0}, {{22, 4}, Style::heading, 2}}));
    // Off the caret's line: bold asterisks, the list marker, the box's mark
    // and closing bracket; the heading's markers stay.
    EXPECT_EQ(model.hidden(), (MarkdownPositionSet{0, 1, 3, 4, 8, 9, 11, 12}));
    EXPECT_EQ(model.taskGlyphs(), (MarkdownTaskGlyphs{{10, true}}));
    expectMarksMatchTheModel();
}

TEST_F(MarkdownPreviewTextViewModel, CaretMovesShowAndHideMarkersWithoutRestyling) {
    model.load(note);
    surface.moveCaret(2);
    EXPECT_EQ(surface.restyles.size(), 1u);
    // Position 2 lies in the first line, so its asterisks show again, while the heading the caret
    // left now hides 19 to 21.
    EXPECT_EQ(model.hidden(), (MarkdownPositionSet{8, 9, 11, 12, 19, 20, 21}));
    expectMarksMatchTheModel();
    surface.moveCaret(12);
    EXPECT_EQ(surface.restyles.size(), 1u);
    EXPECT_TRUE(model.taskGlyphs().empty()) << "the caret's line shows its box as text";
    EXPECT_EQ(model.hidden(), (MarkdownPositionSet{0, 1, 3, 4, 19, 20, 21}));
    expectMarksMatchTheModel();
    surface.moveCaret(0);
    EXPECT_EQ(model.taskGlyphs(), (MarkdownTaskGlyphs{{10, true}}));
    EXPECT_EQ(surface.restyles.size(), 1u);
    EXPECT_TRUE(changes.empty());
}

TEST_F(MarkdownPreviewTextViewModel, TypingRestylesItsLinesAndATypedFenceRestylesToTheEnd) {
    model.load(u"top\n\n**b**\n- [ ] c");
    surface.type({0, 0}, u"#");
    surface.type({1, 0}, u" ");
    // "# top" with its line break is six units. The blank line and the bold line below it are not
    // restyled.
    EXPECT_EQ(surface.restyles.back(), (TextRange{0, 6}));
    EXPECT_EQ(surface.lastRuns, (std::vector<MarkdownStyleRun>{{{2, 3}, Style::heading, 1}}));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes.back(), std::make_pair(std::u16string(u"# top\n\n**b**\n- [ ] c"), false));

    surface.type({6, 0}, u"`");
    surface.type({7, 0}, u"`");
    // Two backticks open no fence yet, so only their own line, with its break, is restyled. The
    // third one changes the meaning of all that follows, hence a range from 6 to the end at 23.
    EXPECT_EQ(surface.restyles.back(), (TextRange{6, 3}));
    surface.type({8, 0}, u"`");
    EXPECT_EQ(surface.restyles.back(), (TextRange{6, 17}));
    EXPECT_TRUE(surface.lastRuns.empty()) << "below an open fence nothing is styled";
    // The list marker at 16 and 17 shows below the open fence, but the box at 18 is still drawn,
    // so its mark and closing bracket at 19 and 20 stay hidden.
    EXPECT_EQ(model.hidden(), (MarkdownPositionSet{0, 1, 19, 20}));
    EXPECT_EQ(model.taskGlyphs(), (MarkdownTaskGlyphs{{18, false}}));
    expectMarksMatchTheModel();
}

TEST_F(MarkdownPreviewTextViewModel, MarksFollowEditsInsideRepeatedText) {
    // A diff of the texts would place this insertion after the first line.
    model.load(u"**a**\n**a**\n# x");
    surface.type({0, 0}, u"**a**\n");
    expectMarksMatchTheModel();
    EXPECT_EQ(surface.restyles.back(), (TextRange{0, 18}));
    // Removes the closing asterisks and the line break, which joins the first two lines into
    // "**a**a**".
    surface.type({3, 3}, u"");
    expectMarksMatchTheModel();
    // Replaces both remaining bold lines, leaving "- [ ] # x": every mark inside the range goes at
    // once.
    surface.type({0, 15}, u"- [ ] ");
    expectMarksMatchTheModel();
}

TEST_F(MarkdownPreviewTextViewModel, MarksStayTrueThroughRandomEdits) {
    static const std::u16string pieces[] = {u"*", u"**", u"`", u"```", u"\n", u"- [ ] ", u"# ", u"x", u"😀", u"==", u""};
    // A fixed seed, used with a plain remainder and no library distribution, gives the same edits
    // on each run, so a failing step can be repeated.
    std::mt19937 random(7);
    model.load(u"**a** b\n- [x] c\n# d\n`e` ~~f~~");
    for (int step = 0; step < 300; ++step) {
        typeAtRandom(random, pieces, 4);
        if (step % 3 == 0) surface.moveCaret(static_cast<std::int64_t>(random() % (surface.content.size() + 1)));
        ASSERT_NO_FATAL_FAILURE(expectMarksMatchTheModel()) << "step " << step;
        // Spans updated edit by edit must equal those of a full analysis of the text.
        ASSERT_EQ(model.spans(), MarkdownPreviewPlan::spans(surface.content));
    }
}

TEST_F(MarkdownPreviewTextViewModel, NothingIsRefreshedWhileComposing) {
    model.load(u"**b**\nx");
    auto restyles = surface.restyles.size();
    surface.composingText = true;
    surface.type({7, 0}, u"y");
    // Outside composing this move would show the asterisks of the first line. Here the hidden set
    // must stay as it was, though the edit before it is still reported, flagged as composing.
    surface.moveCaret(0);
    EXPECT_EQ(surface.restyles.size(), restyles);
    EXPECT_EQ(model.hidden(), (MarkdownPositionSet{0, 1, 3, 4}));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], std::make_pair(std::u16string(u"**b**\nxy"), true));

    // Clearing the flag tells the model nothing; the next edit brings the refresh. Its range {6,
    // 3} is the whole line "xyz", so the "y" typed while composing is styled with it.
    surface.composingText = false;
    surface.type({8, 0}, u"z");
    EXPECT_EQ(surface.restyles.back(), (TextRange{6, 3}));
    EXPECT_EQ(model.hidden(), (MarkdownPositionSet{0, 1, 3, 4}));
    expectMarksMatchTheModel();
}

TEST_F(MarkdownPreviewTextViewModel, ABoxClickTogglesAsOneUndoableEdit) {
    model.load(note);
    ASSERT_TRUE(model.taskGlyphs().contains(10));
    // Three links that must be refused without touching the text: another scheme, a scheme that
    // only begins like the box's, and a well-formed box link to a position with no box.
    EXPECT_FALSE(model.clickedOnLink("https://example.com", 10));
    EXPECT_FALSE(model.clickedOnLink("corvelane-checkbox-x://10", 10));
    EXPECT_FALSE(model.clickedOnLink(MarkdownPreviewTextModel::checkboxLink(3), 3));
    EXPECT_TRUE(changes.empty());

    EXPECT_EQ(MarkdownPreviewTextModel::checkboxLink(10), "corvelane-checkbox://10");
    EXPECT_TRUE(model.clickedOnLink(MarkdownPreviewTextModel::checkboxLink(10), 10));
    const std::u16string unticked = u"**b** x\n- [ ] done\n## Head";
    EXPECT_EQ(surface.content, unticked);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, unticked);
    EXPECT_EQ(surface.undoStack.size(), 1u);
    EXPECT_EQ(model.taskGlyphs(), (MarkdownTaskGlyphs{{10, false}}));
    expectMarksMatchTheModel();

    // The toggle comes back through a change that was not announced, so the model has to find the
    // ticked box again from the text alone.
    surface.undo();
    EXPECT_EQ(surface.content, note);
    EXPECT_EQ(model.taskGlyphs(), (MarkdownTaskGlyphs{{10, true}}));
    expectMarksMatchTheModel();
}

TEST_F(MarkdownPreviewTextViewModel, HeadingLevelsCountOnlyLeadingNumberSigns) {
    model.load(u"  ## indented\n###### six\n# one\nx");
    std::vector<int> levels;
    for (const auto& run : surface.lastRuns) levels.push_back(run.headingLevel);
    // The first line starts with spaces, so it has no leading number signs, yet it is still a
    // heading and gets level 1. The plain last line has no run.
    EXPECT_EQ(levels, (std::vector<int>{1, 6, 1}));
}

TEST_F(MarkdownPreviewTextViewModel, ALongNoteIsStyledFromTheCaretsEndThenUpwardsToTheSameResult) {
    // Three first stretches' worth of lines, a fence and boxes among them.
    std::u16string text;
    for (int line = 0; text.size() < 3 * MarkdownPreviewTextModel::firstStretch; ++line) {
        text += line % 50 == 10 ? u"```\ncode **x**\n```\n" : line % 3 == 0 ? u"- [ ] **t** 😀 x\n" : u"## h *i*\n";
    }
    text += u"# last";
    const auto length = static_cast<std::int64_t>(text.size());
    model.load(text);
    ASSERT_EQ(surface.restyles.size(), 1u);
    const TextRange first = surface.restyles[0];
    EXPECT_EQ(first.location + first.length, length);
    EXPECT_GT(first.location, 0) << "only the caret's end is styled at once";
    // The 64 spare units are more than the longest line or fence block built above, which is 19
    // units.
    EXPECT_LE(first.length, MarkdownPreviewTextModel::firstStretch + 64);
    EXPECT_TRUE(model.stylingPending());
    EXPECT_EQ(model.spans(), MarkdownPreviewPlan::spans(text)) << "the analysis is whole at once";

    // An edit above the styled part before the rest is styled.
    surface.type({0, 0}, u"# ");
    text = surface.content;
    // The first stretch moved down by the two typed units.
    std::vector<TextRange> styled{{first.location + 2, first.length}, surface.restyles.back()};
    int steps = 0;
    bool more = true;
    while (more) {
        // Ends the test with a failure if styleMore() never reports that it is done.
        ASSERT_LT(++steps, 100);
        more = model.styleMore();
        // Recorded also after the call that returns false, since that call may have styled the
        // last stretch.
        styled.push_back(surface.restyles.back());
    }
    EXPECT_FALSE(model.stylingPending());
    EXPECT_FALSE(model.styleMore());
    EXPECT_GE(steps, 2);
    // The restyled stretches cover the whole text.
    std::sort(styled.begin(), styled.end(), [](TextRange a, TextRange b) { return a.location < b.location; });
    // Sweeps the sorted ranges: one that starts beyond `covered` leaves a gap. Overlaps are fine:
    // {0, 5} then {3, 4} gives 5, then 7. The max keeps a range inside an earlier one from pulling
    // the value back.
    std::int64_t covered = 0;
    for (const auto& range : styled) {
        EXPECT_LE(range.location, covered);
        covered = std::max(covered, range.location + range.length);
    }
    EXPECT_EQ(covered, static_cast<std::int64_t>(text.size()));
    expectMarksMatchTheModel();
    EXPECT_EQ(model.taskGlyphs().size(), model.taskCheckboxes().size()) << "the caret's line holds no box";
}

TEST_F(MarkdownPreviewTextViewModel, BoxesGlyphsAndMarksStayWholeThroughRandomEditsAndCaretMoves) {
    static const std::u16string pieces[] = {u"```", u"\n", u"- [ ] ", u"- [x] ", u"# ", u"**", u"*", u"😀",
                                            u"x",   u"\r\n", u"-",      u"\n\n",   u""};
    std::mt19937 random(5);
    std::u16string start;
    for (int line = 0; line < 60; ++line) start += line % 4 == 0 ? u"- [x] a **b**\n" : u"# h\n`c` d\n";
    model.load(start);
    for (int step = 0; step < 300; ++step) {
        typeAtRandom(random, pieces, 5);
        if (step % 4 == 0) surface.moveCaret(static_cast<std::int64_t>(random() % (surface.content.size() + 1)));
        // Mixes in changes that come without textWillChange(), right after an edit and on some
        // steps after a caret move too.
        if (step % 25 == 0 && !surface.undoStack.empty()) surface.undo();
        ASSERT_NO_FATAL_FAILURE(expectMarksMatchTheModel()) << "step " << step;
        ASSERT_EQ(model.spans(), MarkdownPreviewPlan::spans(surface.content)) << "step " << step;
        ASSERT_EQ(model.taskCheckboxes(), MarkdownPreviewPlan::taskCheckboxes(surface.content)) << "step " << step;
        // The expected glyphs are worked out apart from the model: each box except those on the
        // caret's line.
        MarkdownTaskGlyphs expected;
        const TextRange active = markdown::lineRange(surface.content, surface.caret);
        for (const auto& box : model.taskCheckboxes()) {
            const TextRange token = box.tokenRange;
            // Two half-open ranges overlap when each starts before the other ends: a token {10, 3}
            // and the line {8, 11} do, as 10 < 19 and 8 < 13. The length test is for an empty line
            // range, which touches no box.
            const bool onActive = token.location < active.location + active.length &&
                                  active.location < token.location + token.length && active.length > 0;
            if (!onActive) expected[token.location] = box.checked;
        }
        ASSERT_EQ(model.taskGlyphs(), expected) << "step " << step;
        ASSERT_EQ(surface.glyphs, expected) << "step " << step;
    }
}

TEST(MarkdownPreviewTextViewModelMap, ConvertsWithoutSplittingSurrogatePairs) {
    // Eight units but six code points: each emoji takes two units, and the lone high surrogate
    // counts as a code point of its own.
    const std::u16string text = u"a😀b\xD800中🙂";
    markdown::Utf16CodePointMap map(text);
    EXPECT_EQ(map.utf16Length(), 8);
    EXPECT_EQ(map.codePointLength(), 6);
    // Units 2 and 7 lie inside the emojis and map to the emoji's own code point, 1 and 5, instead
    // of the next one.
    const std::int64_t codePoints[] = {0, 1, 1, 2, 3, 4, 5, 5, 6};
    for (std::int64_t unit = 0; unit <= 8; ++unit) EXPECT_EQ(map.codePointOffset(unit), codePoints[unit]) << unit;
    const std::int64_t units[] = {0, 1, 3, 4, 5, 6, 8};
    for (std::int64_t point = 0; point <= 6; ++point) EXPECT_EQ(map.utf16Position(point), units[point]) << point;
    // Offsets outside the text are clamped to its ends in both directions.
    EXPECT_EQ(map.codePointOffset(99), 6);
    EXPECT_EQ(map.utf16Position(-1), 0);
    markdown::Utf16CodePointMap plain(u"abc");
    EXPECT_EQ(plain.codePointOffset(2), 2);
    EXPECT_EQ(plain.utf16Position(3), 3);
}

}  // namespace
}  // namespace corvelane
