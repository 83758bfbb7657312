// The formatting commands as a table: text, selection and command in, the
// edited text, the new selection and the one replacement out.
#include "core/engine/markdown/MarkdownEditing.h"

#include <gtest/gtest.h>

#include <unicode/unistr.h>

namespace corvelane {
namespace {

using F = MarkdownFormat;

// Renders UTF-16 as UTF-8 so that a failed comparison prints readable text. The first constructor
// argument tells ICU that the view is not NUL-terminated, so the length has to be passed along.
// ICU then aliases the characters without copying them, so the view must outlive the temporary.
// toUTF8String appends, hence the fresh string.
std::string utf8(std::u16string_view text) {
    std::string out;
    icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())).toUTF8String(out);
    return out;
}

// One row of the table. Rows are brace-initialised by position, so a change in member order
// changes what the values of a row mean. The ranges count UTF-16 units but refer to different
// texts: selection and replaced index the text before the edit, newSelection indexes the edited
// one.
struct Case {
    const char* name;
    F format;
    std::u16string text;
    // Length zero is a caret. The wrap commands then insert a placeholder, while the line commands
    // still take the whole line the caret is on.
    TextRange selection;
    std::u16string edited;
    // After a placeholder is inserted it covers just the placeholder: in BoldPlaceholder that is
    // {7, 2}, five units of hello plus two asterisks. After a line command it covers the touched
    // lines without their last terminator, so OnlyTheTouchedLines selects {2, 3} although four
    // units were written.
    TextRange newSelection;
    // May be wider than the selection, and has length zero for pure insertions:
    // TableAfterTheSelection selects {0, 1} and inserts at {1, 0}, leaving the selected letter
    // alone.
    TextRange replaced;
    std::u16string replacement;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be shown as raw bytes instead of by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MarkdownEditingTable : public ::testing::TestWithParam<Case> {};

// Pins the edit field by field, then checks that the fields agree with each other. The toggles
// show how the edit can reach beyond the selection: in BoldUnwrapsAround only the x at {4, 1} is
// selected, yet the asterisks on both sides go too, so {2, 5} is replaced by x and the selection
// lands at {2, 1}. Selecting the markers as well, as in BoldUnwrapsInside, gives the same result.
TEST_P(MarkdownEditingTable, GivesTheEditAndOneReplacementThatMakesIt) {
    const Case& c = GetParam();
    std::optional<MarkdownEdit> edit = MarkdownEditing::apply(c.format, c.text, c.selection);
    // Ends the test here when apply gives nothing, because the lines below dereference the
    // optional.
    ASSERT_TRUE(edit.has_value());
    EXPECT_EQ(utf8(edit->text), utf8(c.edited));
    EXPECT_EQ(edit->selection, c.newSelection) << edit->selection.location << "," << edit->selection.length;
    EXPECT_EQ(edit->replacedRange, c.replaced) << edit->replacedRange.location << "," << edit->replacedRange.length;
    EXPECT_EQ(utf8(edit->replacement), utf8(c.replacement));

    // Replays the replacement on the original text, as a caller that only patches its buffer would
    // do. For FormulaBlockUnwrapsAround this takes nine units from position 1, puts z in their
    // place and gets azb. A replacedRange counted in the edited text would fail here.
    std::u16string rebuilt = c.text;
    rebuilt.replace(static_cast<std::size_t>(edit->replacedRange.location),
                    static_cast<std::size_t>(edit->replacedRange.length), edit->replacement);
    EXPECT_EQ(utf8(rebuilt), utf8(edit->text));
}

// Lines of 11, 13 and 11 units plus two line feeds make the 37 units that the table rows expect as
// selection length, so a change to this text means changing those numbers too.
const std::u16string kTable = u"| 列一 | 列二 |\n| --- | --- |\n| 内容 | 内容 |";

// The lambda at the end turns each row's name into part of the test name, so names must be unique
// and free of spaces and punctuation. A selection that ends right after a line feed does not take
// the next line: {0, 2} in a, line feed, b marks only a. Fences grow with their content: text
// holding three backticks in a row gets a fence of four, and inline code around a single backtick
// gets two on each side.
INSTANTIATE_TEST_SUITE_P(
    Commands, MarkdownEditingTable,
    ::testing::Values(
        // Wrap toggles.
        Case{"BoldPlaceholder", F::bold, u"hello world", {5, 0}, u"hello**文字** world", {7, 2}, {5, 0}, u"**文字**"},
        Case{"BoldWraps", F::bold, u"abc", {0, 3}, u"**abc**", {2, 3}, {0, 3}, u"**abc**"},
        Case{"BoldUnwrapsInside", F::bold, u"a **x** b", {2, 5}, u"a x b", {2, 1}, {2, 5}, u"x"},
        Case{"BoldUnwrapsAround", F::bold, u"a **x** b", {4, 1}, u"a x b", {2, 1}, {2, 5}, u"x"},
        Case{"BoldOfBareMarkersWrapsThem", F::bold, u"**", {0, 2}, u"******", {2, 2}, {0, 2}, u"******"},
        Case{"Italic", F::italic, u"a b", {2, 1}, u"a _b_", {3, 1}, {2, 1}, u"_b_"},
        Case{"ItalicUnwraps", F::italic, u"_b_", {0, 3}, u"b", {0, 1}, {0, 3}, u"b"},
        Case{"Strikethrough", F::strikethrough, u"x", {0, 1}, u"~~x~~", {2, 1}, {0, 1}, u"~~x~~"},
        Case{"Highlight", F::highlight, u"", {0, 0}, u"==文字==", {2, 2}, {0, 0}, u"==文字=="},
        Case{"Formula", F::formula, u"", {0, 0}, u"$x^2$", {1, 3}, {0, 0}, u"$x^2$"},
        Case{"FormulaBlock", F::formulaBlock, u"ab", {1, 0}, u"a\n$$\nE = mc^2\n$$\nb", {5, 8}, {1, 0},
             u"\n$$\nE = mc^2\n$$\n"},
        Case{"FormulaBlockUnwrapsAround", F::formulaBlock, u"a\n$$\nz\n$$\nb", {5, 1}, u"azb", {1, 1}, {1, 9}, u"z"},
        Case{"Link", F::link, u"go", {0, 2}, u"[go](https://example.com)", {1, 2}, {0, 2}, u"[go](https://example.com)"},
        Case{"LinkPlaceholder", F::link, u"", {0, 0}, u"[链接文字](https://example.com)", {1, 4}, {0, 0},
             u"[链接文字](https://example.com)"},
        Case{"LinkUnwrapsAround", F::link, u"[go](https://example.com)", {1, 2}, u"go", {0, 2}, {0, 25}, u"go"},
        Case{"LinkToAnotherAddressIsWrappedAgain", F::link, u"[go](https://x.org)", {1, 2},
             u"[[go](https://example.com)](https://x.org)", {2, 2}, {1, 2}, u"[go](https://example.com)"},
        Case{"Image", F::image, u"", {0, 0}, u"![图片说明](https://example.com/image.png)", {2, 4}, {0, 0},
             u"![图片说明](https://example.com/image.png)"},
        Case{"ImageUnwrapsInside", F::image, u"![p](https://example.com/image.png)", {0, 35}, u"p", {0, 1}, {0, 35},
             u"p"},
        // Inline code.
        Case{"CodeAroundABacktick", F::inlineCode, u"a`b", {0, 3}, u"``a`b``", {2, 3}, {0, 3}, u"``a`b``"},
        Case{"CodeStartingWithABacktick", F::inlineCode, u"`a", {0, 2}, u"`` `a ``", {3, 2}, {0, 2}, u"`` `a ``"},
        Case{"CodeUnwrapsASpan", F::inlineCode, u"`ab`", {0, 4}, u"ab", {0, 2}, {0, 4}, u"ab"},
        Case{"CodeUnwrapsADoubleSpan", F::inlineCode, u"``a`b``", {0, 7}, u"a`b", {0, 3}, {0, 7}, u"a`b"},
        Case{"CodeUnwrapsAround", F::inlineCode, u"`ab`", {1, 2}, u"ab", {0, 2}, {0, 4}, u"ab"},
        Case{"CodePlaceholder", F::inlineCode, u"", {0, 0}, u"`代码`", {1, 2}, {0, 0}, u"`代码`"},
        Case{"CodeWithOuterSpaces", F::inlineCode, u" a ", {0, 3}, u"`  a  `", {2, 3}, {0, 3}, u"`  a  `"},
        Case{"CodeOfOnlySpaces", F::inlineCode, u"  ", {0, 2}, u"`  `", {1, 2}, {0, 2}, u"`  `"},
        Case{"CodeOfOnlyBackticks", F::inlineCode, u"``", {0, 2}, u"``` `` ```", {4, 2}, {0, 2}, u"``` `` ```"},
        // Code blocks.
        Case{"CodeBlockMidLine", F::codeBlock, u"abcd", {2, 0}, u"ab\n```\n代码\n```\ncd", {7, 2}, {2, 0},
             u"\n```\n代码\n```\n"},
        Case{"CodeBlockAtStart", F::codeBlock, u"abc", {0, 3}, u"```\nabc\n```", {4, 3}, {0, 3}, u"```\nabc\n```"},
        Case{"CodeBlockLongerFence", F::codeBlock, u"x```y", {0, 5}, u"````\nx```y\n````", {5, 5}, {0, 5},
             u"````\nx```y\n````"},
        Case{"CodeBlockBeforeALineFeed", F::codeBlock, u"a\nb", {0, 1}, u"```\na\n```\nb", {4, 1}, {0, 1},
             u"```\na\n```"},
        Case{"CodeBlockAfterALineFeed", F::codeBlock, u"a\nb", {2, 1}, u"a\n```\nb\n```", {6, 1}, {2, 1},
             u"```\nb\n```"},
        // Line markers.
        Case{"NumbersMixedMarkers", F::numberedList, u"a\n- b\n3) c", {0, 10}, u"1. a\n2. b\n3. c", {0, 14}, {0, 10},
             u"1. a\n2. b\n3. c"},
        Case{"NumbersRemoved", F::numberedList, u"1. a\n2. b\n3. c", {0, 14}, u"a\nb\nc", {0, 5}, {0, 14}, u"a\nb\nc"},
        Case{"NumbersWithParenthesesCountAsNumbered", F::numberedList, u"7) a", {0, 0}, u"a", {0, 1}, {0, 4}, u"a"},
        Case{"TickedTaskIsReset", F::taskList, u"- [x] done", {0, 0}, u"- [ ] done", {0, 10}, {0, 10}, u"- [ ] done"},
        Case{"TaskRemoved", F::taskList, u"- [ ] a", {3, 0}, u"a", {0, 1}, {0, 7}, u"a"},
        Case{"BulletReplacesTask", F::bulletList, u"* [X] a", {0, 0}, u"- a", {0, 3}, {0, 7}, u"- a"},
        Case{"BulletsOfOtherSignsAreReplaced", F::bulletList, u"* a\n- b", {0, 7}, u"- a\n- b", {0, 7}, {0, 7},
             u"- a\n- b"},
        Case{"BulletsRemoved", F::bulletList, u"- a\n- b", {0, 7}, u"a\nb", {0, 3}, {0, 7}, u"a\nb"},
        Case{"BlankLinesGetTheMarkerToo", F::bulletList, u"a\n\nb", {0, 4}, u"- a\n- \n- b", {0, 10}, {0, 4},
             u"- a\n- \n- b"},
        Case{"HeadingLevelChanges", F::heading2, u"# T", {1, 0}, u"## T", {0, 4}, {0, 3}, u"## T"},
        Case{"HeadingRemoved", F::heading2, u"## T", {0, 4}, u"T", {0, 1}, {0, 4}, u"T"},
        Case{"HeadingKeepsIndentation", F::heading2, u"  # T", {0, 0}, u"  ## T", {0, 6}, {0, 5}, u"  ## T"},
        Case{"SevenHashesAreNoHeading", F::heading1, u"####### x", {0, 0}, u"# ####### x", {0, 11}, {0, 9},
             u"# ####### x"},
        Case{"Heading3", F::heading3, u"t", {0, 1}, u"### t", {0, 5}, {0, 1}, u"### t"},
        Case{"QuoteOnEmptyDocument", F::quote, u"", {0, 0}, u"> ", {0, 2}, {0, 0}, u"> "},
        Case{"QuoteAtTheEndAfterALineFeed", F::quote, u"a\n", {2, 0}, u"a\n> ", {2, 2}, {2, 0}, u"> "},
        Case{"SelectionEndingAfterALineFeedLeavesTheNextLine", F::bulletList, u"a\nb", {0, 2}, u"- a\nb", {0, 3},
             {0, 2}, u"- a\n"},
        Case{"OnlyTheTouchedLines", F::bulletList, u"x\ny\nz", {2, 1}, u"x\n- y\nz", {2, 3}, {2, 2}, u"- y\n"},
        Case{"CaretAtLineEndTakesThatLine", F::quote, u"a\nb", {1, 0}, u"> a\nb", {0, 3}, {0, 2}, u"> a\n"},
        Case{"LinesKeepTheirOwnTerminators", F::bulletList, u"a\r\nb\u2028c", {0, 6}, u"- a\r\n- b\u2028- c", {0, 12},
             {0, 6}, u"- a\r\n- b\u2028- c"},
        Case{"NumbersCountFromTheFirstTouchedLine", F::numberedList, u"x\ny\n  z", {2, 5}, u"x\n1. y\n  2. z", {2, 11},
             {2, 5}, u"1. y\n  2. z"},
        // Block insertions.
        Case{"TableIntoEmptyText", F::table, u"", {0, 0}, kTable, {0, 37}, {0, 0}, kTable},
        Case{"TableAfterTheSelection", F::table, u"ab", {0, 1}, u"a\n\n" + kTable + u"\n\nb", {3, 37}, {1, 0},
             u"\n\n" + kTable + u"\n\n"},
        Case{"FootnoteTakesTheFirstFreeNumber", F::footnote, u"x[^1] y[^2]", {11, 0},
             u"x[^1] y[^2]\n\n脚注[^3]\n\n[^3]: 注释内容", {13, 18}, {11, 0}, u"\n\n脚注[^3]\n\n[^3]: 注释内容"},
        Case{"FootnoteIntoEmptyText", F::footnote, u"", {0, 0}, u"脚注[^1]\n\n[^1]: 注释内容", {0, 18}, {0, 0},
             u"脚注[^1]\n\n[^1]: 注释内容"},
        // Positions are UTF-16 units: a surrogate pair counts two.
        Case{"BoldAroundAnEmoji", F::bold, u"a😀b", {1, 2}, u"a**😀**b", {3, 2}, {1, 2}, u"**😀**"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bad selections give no edit rather than a clamped one. In a😀b the emoji takes units 1 and 2, so
// position 2 lies inside it and can be neither start nor end. A caret right behind the last unit
// is still valid, as QuoteAtTheEndAfterALineFeed shows, but {4, 0} in abc lies one further. In the
// last row location plus length does not fit a signed 64-bit integer, so a bounds check cannot
// rely on that sum.
TEST(MarkdownEditing, InvalidSelectionsGiveNoEdit) {
    struct Bad {
        std::u16string text;
        TextRange selection;
    } cases[] = {
        {u"a😀b", {0, 2}},                   // ends inside a surrogate pair
        {u"a😀b", {2, 0}},                   // starts inside one
        {u"e\u0301x", {1, 0}},               // inside a combined character
        {u"abc", {2, 5}},                    // beyond the text
        {u"abc", {4, 0}},
        {u"abc", {textRangeNotFound, 0}},
        {u"abc", {-1, 1}},
        {u"abc", {1, -1}},
        {u"abc", {1, std::numeric_limits<std::int64_t>::max()}},
    };
    // Runs the nine selections against each command, so a command that does its own range handling
    // is held to the same rule.
    for (const Bad& c : cases)
        for (MarkdownFormat format : allMarkdownFormats)
            EXPECT_FALSE(MarkdownEditing::apply(format, c.text, c.selection).has_value())
                << utf8(c.text) << " " << c.selection.location << "," << c.selection.length << " "
                << toRawValue(format);
}

TEST(MarkdownEditing, EveryCommandHasItsNameAsRawValue) {
    // A fixed count, so a new command fails here until the number is raised. The table above does
    // not grow with the list by itself.
    EXPECT_EQ(allMarkdownFormats.size(), 19u);
    EXPECT_EQ(toRawValue(MarkdownFormat::formulaBlock), "formulaBlock");
    // The round trip also proves the raw values distinct: two commands sharing one could not both
    // be found again by it.
    for (MarkdownFormat format : allMarkdownFormats) EXPECT_EQ(markdownFormatFromRawValue(toRawValue(format)), format);
    // The lookup is exact, including upper and lower case, and an unknown name gives nullopt
    // instead of a default command.
    EXPECT_EQ(markdownFormatFromRawValue("Bold"), std::nullopt);
    EXPECT_EQ(markdownFormatFromRawValue(""), std::nullopt);
}

}  // namespace
}  // namespace corvelane
