// The incremental analysis of the markdown preview: after any edit its
// spans, boxes and fenced blocks are exactly the whole-text plan's, over a
// table of edits that reach across lines (fences opened and closed, boxes
// whose match spans several lines, CR LF pairs joined and split) and over
// seeded random edits; and the edit finder that skips what is known equal
// finds what a full comparison finds.
#include "app/sources/markdown/MarkdownPreviewAnalysis.h"

#include <gtest/gtest.h>

#include <random>

namespace corvelane {
namespace {

// One edit of a UTF-16 text: at `location`, `removed` units go and `inserted` takes their place.
// Locations count code units, so an emoji outside the basic plane takes two.
struct Replacement {
    std::int64_t location;
    std::int64_t removed;
    std::u16string inserted;
};

// Takes the text by value and edits that copy, so the caller still has the text from before the
// edit. The location must not lie past the end, or `replace` throws.
std::u16string applied(std::u16string text, const Replacement& edit) {
    text.replace(edit.location, edit.removed, edit.inserted);
    return text;
}

// Updates `analysis` (of `before`) by the edit and checks it against a
// whole-text analysis of the result.
void expectSameAsWholeText(MarkdownPreviewAnalysis& analysis, const std::u16string& before,
                           const Replacement& edit, const std::string& label) {
    // `analysis` must already hold the results for `before`, since the update is told only the new
    // text and where it differs. It is changed in place and holds the results for `after` on
    // return.
    const std::u16string after = applied(before, edit);
    // The edit is passed as location, old length and new length; the new length is the inserted
    // text's size in code units.
    const TextRange redone =
        analysis.update(after, {edit.location, edit.removed, static_cast<std::int64_t>(edit.inserted.size())});
    EXPECT_EQ(analysis.fenceRanges(), MarkdownPreviewPlan::fenceRanges(after)) << label;
    EXPECT_EQ(analysis.spans(), MarkdownPreviewPlan::spans(after)) << label;
    EXPECT_EQ(analysis.taskCheckboxes(), MarkdownPreviewPlan::taskCheckboxes(after)) << label;
    // The returned range is measured in the new text and may be wider than the edit, but it has to
    // cover the inserted units. Inserting four units at 4, for example, needs a range that starts
    // at 4 or before and ends at 8 or after.
    EXPECT_LE(redone.location, edit.location) << label;
    EXPECT_GE(redone.location + redone.length, edit.location + static_cast<std::int64_t>(edit.inserted.size()))
        << label;
}

TEST(MarkdownPreviewAnalysis, EditsThatReachOtherLinesGiveTheWholeTextsResults) {
    struct Case {
        const char* name;
        std::u16string text;
        Replacement edit;
    };
    // The opening fence is at 10, the code line at 14 and the closing fence at 19. Removing {19,
    // 4} takes the closing line with its LF, so the block runs on over the box and the code span.
    // Removing {10, 1} leaves two backticks, so the old closing fence opens a block instead.
    const std::u16string fenced = u"# a\n**b**\n```\n# in\n```\n- [ ] c\n`d`\n";
    // The locations are counted by hand and must be recounted when a text changes. In "q\n-\n\n\n[
    // ] x\nz" the bullet is at 2 and its box at 6, so an edit on one line has to redo a box three
    // lines further down. In the surrogate case the emoji fills units 0 and 1, and inserting at 1
    // leaves two lone halves.
    const Case cases[] = {
        {"a fence opened above styled lines", u"# a\n**b**\n- [ ] c\n## d\n", {4, 0, u"```\n"}},
        {"the closing fence line removed", fenced, {19, 4, u""}},
        {"the opening fence line broken", fenced, {10, 1, u""}},
        {"a fence typed at the end", u"x\n# h", {5, 0, u"\n```"}},
        {"an edit inside a block, fences kept", fenced, {15, 1, u"##"}},
        {"a heading made and unmade", u"x\n#a\ny", {3, 0, u" "}},
        {"a box whose bullet is lines above", u"q\n-\n\n\n[ ] x\nz", {2, 1, u"+"}},
        {"a bullet's line ended below a box", u"q\n- [ ]\nz", {6, 0, u"\n"}},
        {"a box's mark typed", u"a\n- [] b\n", {5, 0, u"x"}},
        {"lines joined into a box", u"text\n-\n[ ] b", {6, 1, u" "}},
        {"blank lines before a box", u"x\n\n  \n\t\n- [x] y\nz", {3, 1, u""}},
        {"a CR joined with a typed LF", u"# a\r**b**", {4, 0, u"\n"}},
        {"the LF of a CR LF taken", u"- [ ] a\r\n```\r\nb", {8, 1, u""}},
        {"a line separator inside a line", u"**a** b\n- [ ] c", {3, 0, u"\u2028"}},
        {"a surrogate pair split", u"😀 **b** 😀\n- [ ] 🙂", {1, 0, u"*"}},
        {"a backslash before emphasis", u"x *i* y", {2, 0, u"\\"}},
        {"everything removed", u"# a\n- [ ] b\n```", {0, 15, u""}},
        {"text into an empty note", u"", {0, 0, u"- [x] a\n```\n# b"}},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh analysis of its own text, so one failing case can't
        // disturb the next.
        MarkdownPreviewAnalysis analysis;
        analysis.analyse(c.text);
        expectSameAsWholeText(analysis, c.text, c.edit, c.name);
    }
}

TEST(MarkdownPreviewAnalysis, RandomEditsKeepTheWholeTextsResults) {
    // Pieces are whole or partial markers and line ends, so neighbouring edits can complete or
    // break a construct. The empty piece makes an edit a pure removal.
    static const std::u16string pieces[] = {
        u"```",   u"  ```\n", u"\n",    u"\r\n", u"\r",     u"\u2028", u"- [ ] ", u"- [x] ", u"* [X]", u"+",
        u"# ",    u"## ",     u"> ",    u"1. ",  u"**",     u"*",      u"`",      u"==",     u"~~",    u"[a](b)",
        u"![i](p.png)",       u"😀",    u"中",   u"\\",     u"-",      u" ",      u"\t",     u"x",     u"word ",
        u"",
    };
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        std::u16string text = u"# a\n**b** *c*\n- [ ] d\n```\ncode\n```\n> e 😀\n\n- [x] f";
        // One analysis lives through all 400 steps of a seed. A wrong result that one update
        // leaves behind can therefore still show up at a later step.
        MarkdownPreviewAnalysis analysis;
        analysis.analyse(text);
        for (int step = 0; step < 400; ++step) {
            const auto size = static_cast<std::int64_t>(text.size());
            Replacement edit;
            // The location may equal the size, which appends. The removed length is 0 to 5 units,
            // cut to what is left after the location, and may split a CR LF or a surrogate pair.
            edit.location = static_cast<std::int64_t>(random() % (size + 1));
            edit.removed = std::min<std::int64_t>(static_cast<std::int64_t>(random() % 6), size - edit.location);
            edit.inserted = pieces[random() % std::size(pieces)];
            // About one edit in four joins two pieces, such as a fence and a line break, in a
            // single insertion.
            if (random() % 4 == 0) edit.inserted += pieces[random() % std::size(pieces)];
            const std::string label = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            ASSERT_NO_FATAL_FAILURE(expectSameAsWholeText(analysis, text, edit, label));
            // The helper uses EXPECT checks, which are not fatal, so the macro above doesn't stop
            // on them. This line ends the test at the first bad step, whose label gives the seed
            // and step to replay.
            if (::testing::Test::HasFailure()) return;
            // The text has to move on together with the analysis, as the next update starts from
            // it.
            text = applied(text, edit);
        }
    }
}

TEST(MarkdownPreviewAnalysis, AnEditThatDoesNotFitTheTextAnalysesItWhole) {
    MarkdownPreviewAnalysis analysis;
    analysis.analyse(u"# a\n");
    const std::u16string other = u"- [ ] b\n**c**";
    // The lengths do not add up: the text is not the analysed one edited.
    const TextRange redone = analysis.update(other, {0, 0, 1});
    EXPECT_EQ(redone, (TextRange{0, static_cast<std::int64_t>(other.size())}));
    EXPECT_EQ(analysis.spans(), MarkdownPreviewPlan::spans(other));
    EXPECT_EQ(analysis.taskCheckboxes(), MarkdownPreviewPlan::taskCheckboxes(other));
}

TEST(MarkdownPreviewAnalysis, AKnownDifferingStretchFindsTheEditAFullComparisonFinds) {
    std::mt19937 random(11);
    static const std::u16string pieces[] = {u"a", u"aa", u"\n", u"```", u"ab", u""};
    std::u16string text = u"aaaa\nabab\n```\naaaa";
    for (int step = 0; step < 300; ++step) {
        const auto size = static_cast<std::int64_t>(text.size());
        // An edit of at most two removed units at any place, the end included. The few repeating
        // letters make ambiguous edits common: an "a" put into "aaaa" could have gone in at
        // several places.
        const std::int64_t at = static_cast<std::int64_t>(random() % (size + 1));
        const std::int64_t removed = std::min<std::int64_t>(static_cast<std::int64_t>(random() % 3), size - at);
        const std::u16string inserted = pieces[random() % std::size(pieces)];
        const std::u16string after = applied(text, {at, removed, inserted});
        // Any stretch holding the inserted units will do, the edit's own or wider.
        const std::int64_t before = static_cast<std::int64_t>(random() % 3);
        const std::int64_t past = static_cast<std::int64_t>(random() % 3);
        // The stretch is measured in the new text and clamped to it, with up to two spare units on
        // either side.
        const std::int64_t start = std::max<std::int64_t>(0, at - before);
        const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(after.size()),
                                                        at + static_cast<std::int64_t>(inserted.size()) + past);
        // The full comparison is the yardstick, not the edit just made, since the two may place
        // the same change differently.
        const MarkdownTextEdit full = MarkdownPreviewPlan::textEdit(text, after);
        EXPECT_EQ(MarkdownPreviewPlan::textEdit(text, after, TextRange{start, end - start}), full) << step;
        // Passing the edit already found must give the same line range as letting the function
        // find it.
        EXPECT_EQ(MarkdownPreviewPlan::changedLineRange(text, after, full),
                  MarkdownPreviewPlan::changedLineRange(text, after))
            << step;
        // Checks the yardstick itself: the edit it reports, applied to the old text, has to give
        // the new one.
        EXPECT_EQ(applied(text, {full.location, full.oldLength, after.substr(full.location, full.newLength)}), after)
            << step;
        text = after;
    }
    // A stretch outside the texts is ignored rather than trusted.
    EXPECT_EQ(MarkdownPreviewPlan::textEdit(u"abc", u"abd", TextRange{5, 9}), (MarkdownTextEdit{2, 1, 1}));
}

}  // namespace
}  // namespace corvelane
