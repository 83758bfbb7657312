// The markdown preview plan: which texts give which spans, check boxes and
// hidden markers, fenced blocks, toggling, the changed line range, images and
// the rooted image resolver.
#include "app/sources/markdown/MarkdownPreviewPlan.h"
#include "app/sources/markdown/RootedMarkdownImageResolver.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

namespace corvelane {

// Readable failures: spans print as style[range](content){markers}.
void PrintTo(const MarkdownSpan& span, std::ostream* out) {
    *out << toRawValue(span.style) << "[" << span.range.location << "," << span.range.length << "]("
         << span.content.location << "," << span.content.length << "){";
    // Markers print as location,length; so a heading "## Title" shows {0,3;} at its end.
    for (const auto& marker : span.markers) *out << marker.location << "," << marker.length << ";";
    *out << "}";
}
// GoogleTest finds these printers by argument-dependent lookup, which is why they stand before the
// unnamed namespace; inside it they would not be found.
void PrintTo(const MarkdownTaskCheckbox& box, std::ostream* out) {
    *out << "box[" << box.tokenRange.location << "," << box.tokenRange.length << "]" << (box.checked ? "x" : " ");
}
void PrintTo(const TextRange& range, std::ostream* out) { *out << "{" << range.location << "," << range.length << "}"; }

namespace {

using Style = MarkdownSpan::Style;
using test::TempDir;

// Takes the style first so that the table below reads by style, while MarkdownSpan itself is
// filled with the style last.
MarkdownSpan span(Style style, TextRange range, TextRange content, std::vector<TextRange> markers) {
    return MarkdownSpan{range, content, std::move(markers), style};
}

// The parentheses matter: with braces the string's initializer-list constructor would be chosen
// instead of count and unit.
std::u16string repeated(char16_t unit, std::size_t count) { return std::u16string(count, unit); }

// One text with what it must give. Ranges are {location, length} in UTF-16 units, and the order of
// spans and boxes counts. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct PlanCase {
    const char* name;
    std::u16string text;
    std::vector<MarkdownSpan> spans;
    std::vector<MarkdownTaskCheckbox> boxes;
};

class MarkdownPreviewPlanTexts : public ::testing::TestWithParam<PlanCase> {};

TEST_P(MarkdownPreviewPlanTexts, GiveTheirSpansAndBoxes) {
    EXPECT_EQ(MarkdownPreviewPlan::spans(GetParam().text), GetParam().spans);
    EXPECT_EQ(MarkdownPreviewPlan::taskCheckboxes(GetParam().text), GetParam().boxes);
}

// The cap counts the content without its backticks: 4096 units inside give a span of 4098, and one
// unit more gives no code span at all.
const std::u16string longRun = u"`" + repeated(u'a', 4096) + u"`";
const std::u16string tooLongRun = u"`" + repeated(u'a', 4097) + u"`";

// A span's content and markers add up to its range: "## Title" is marker {0,3} and content {3,5},
// 8 units together. Fences suppress spans but not boxes: in ClosedFence the bold and the list line
// inside the block give no span, yet the box at 12 is reported. Two spans may share a start, as "*
// a* b" shows with a list and an italic both at 0. An emoji counts two units and a Chinese
// character one, so the bold after 😀 starts at 2.
INSTANTIATE_TEST_SUITE_P(
    MarkdownPreviewPlan, MarkdownPreviewPlanTexts,
    ::testing::Values(
        PlanCase{"Heading", u"## Title", {span(Style::heading, {0, 8}, {3, 5}, {{0, 3}})}, {}},
        PlanCase{"IndentedHeading", u"  ## Title", {span(Style::heading, {0, 10}, {5, 5}, {{0, 5}})}, {}},
        PlanCase{"SevenHashesAreNoHeading", u"####### x", {}, {}},
        PlanCase{"UntickedBox",
                 u"- [ ] buy milk",
                 {span(Style::list, {0, 14}, {2, 12}, {{0, 2}})},
                 {{{2, 3}, false}}},
        PlanCase{"TickedCapitalBox", u"* [X] done", {span(Style::list, {0, 10}, {2, 8}, {{0, 2}})}, {{{2, 3}, true}}},
        PlanCase{"BoxNeedsSpaceAfter", u"- [x]", {span(Style::list, {0, 5}, {2, 3}, {{0, 2}})}, {}},
        PlanCase{"BoldThenItalic",
                 u"**bold** and *it*",
                 {span(Style::bold, {0, 8}, {2, 4}, {{0, 2}, {6, 2}}), span(Style::italic, {13, 4}, {14, 2}, {{13, 1}, {16, 1}})},
                 {}},
        PlanCase{"EscapedItalic", u"\\*no*", {}, {}},
        PlanCase{"ListAndItalicAtOneStart",
                 u"* a* b",
                 {span(Style::list, {0, 6}, {2, 4}, {{0, 2}}), span(Style::italic, {0, 4}, {1, 2}, {{0, 1}, {3, 1}})},
                 {}},
        PlanCase{"Link", u"[text](https://x.y)", {span(Style::link, {0, 19}, {1, 4}, {{0, 1}, {5, 14}})}, {}},
        PlanCase{"ImageWithEmptyAlt", u"![](a.png)", {span(Style::image, {0, 10}, {2, 0}, {{0, 2}, {2, 8}})}, {}},
        PlanCase{"CodeStrikeHighlight",
                 u"`c` ~~s~~ ==h==",
                 {span(Style::code, {0, 3}, {1, 1}, {{0, 1}, {2, 1}}), span(Style::strikethrough, {4, 5}, {6, 1}, {{4, 2}, {7, 2}}),
                  span(Style::highlight, {10, 5}, {12, 1}, {{10, 2}, {13, 2}})},
                 {}},
        PlanCase{"QuoteAndOrderedItem",
                 u"> quote\n12. item",
                 {span(Style::blockquote, {0, 7}, {2, 5}, {{0, 2}}), span(Style::list, {8, 8}, {12, 4}, {{8, 4}})},
                 {}},
        PlanCase{"ClosedFence",
                 u"```\n**a**\n- [ ] in\n```\n**b**",
                 {span(Style::bold, {23, 5}, {25, 1}, {{23, 2}, {26, 2}})},
                 {{{12, 3}, false}}},
        PlanCase{"UnclosedFence", u"text\n  ```js\n# h\n- [x] y", {}, {{{19, 3}, true}}},
        PlanCase{"CodeRunAtTheCap", longRun, {span(Style::code, {0, 4098}, {1, 4096}, {{0, 1}, {4097, 1}})}, {}},
        PlanCase{"CodeRunOverTheCap", tooLongRun, {}, {}},
        PlanCase{"EmojiAndCJKBesideMarkers",
                 u"😀**粗体**🙂\n# 标题",
                 {span(Style::bold, {2, 6}, {4, 2}, {{2, 2}, {6, 2}}), span(Style::heading, {11, 4}, {13, 2}, {{11, 2}})},
                 {}},
        PlanCase{"LoneSurrogateInsideBold", u"**\xD800**", {span(Style::bold, {0, 5}, {2, 1}, {{0, 2}, {3, 2}})}, {}},
        PlanCase{"LineSeparatorStartsALine",
                 u"**a**\u2028- b",
                 {span(Style::bold, {0, 5}, {2, 1}, {{0, 2}, {3, 2}}), span(Style::list, {6, 3}, {8, 1}, {{6, 2}})},
                 {}},
        // The block pattern's rest of the line stops only at LF; a CR ends
        // the line for "^" but belongs to the heading's content.
        PlanCase{"CarriageReturnInsideAHeading",
                 u"# a\r- [ ] b",
                 {span(Style::heading, {0, 11}, {2, 9}, {{0, 2}})},
                 {{{6, 3}, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkdownPreviewPlan, FenceRangesRunToTheClosingLineOrTheEnd) {
    EXPECT_EQ(MarkdownPreviewPlan::fenceRanges(u""), std::vector<TextRange>{});
    // The range takes in the closing line's own line break: the block starts at 2, its closing
    // fence ends at 10 and the LF is unit 11, so the length is 10.
    EXPECT_EQ(MarkdownPreviewPlan::fenceRanges(u"a\n```\nb\n```\nc"), (std::vector<TextRange>{{2, 10}}));
    // Leading tabs and spaces belong to the range, so it starts at 0 and not at the first
    // backtick.
    EXPECT_EQ(MarkdownPreviewPlan::fenceRanges(u"\t ```\r\nb\r\n```"), (std::vector<TextRange>{{0, 13}}));
    // U+2029 ends a line as well. The first block closes at unit 9, and the third fence opens a
    // new one that nothing closes, so it runs from 10 to the end at 15.
    EXPECT_EQ(MarkdownPreviewPlan::fenceRanges(u"```\u2029x\u2029```\u2029```\ny"),
              (std::vector<TextRange>{{0, 10}, {10, 5}}));
    // Text before the backticks, or only two of them, makes no fence.
    EXPECT_EQ(MarkdownPreviewPlan::fenceRanges(u"x ```\n``"), std::vector<TextRange>{});
}

// `hidden` lists single unit positions, not ranges: the bold markers {7,2} and {10,2} appear as 7,
// 8, 10, 11. `marked` is passed as the last argument of the call; when it is true nothing is
// hidden.
struct HiddenCase {
    const char* name;
    TextRange selection;
    bool marked;
    MarkdownPositionSet hidden;
};

TEST(MarkdownPreviewPlan, HiddenMarkersSpareTheSelectedLines) {
    // "# Head\n" is 0..6, "**b** x\n" 7..14, "- [ ] t" 15..21.
    const std::u16string text = u"# Head\n**b** x\n- [ ] t";
    // Lines touched by the selection keep their markers visible. {2, 8} reaches from the heading
    // into the bold line, so only the list marker 15, 16 stays hidden. The text has 22 units, and
    // a caret at 22, a location past the end and textRangeNotFound all give the same answer, with
    // the last line spared. The box token itself is never in these sets.
    const HiddenCase cases[] = {
        {"CaretOnHeading", {3, 0}, false, {7, 8, 10, 11, 15, 16}},
        {"CaretOnBold", {9, 0}, false, {0, 1, 15, 16}},
        {"SelectionOverTwoLines", {2, 8}, false, {15, 16}},
        {"CaretAtTheEnd", {22, 0}, false, {0, 1, 7, 8, 10, 11}},
        {"SelectionPastTheEnd", {100, 5}, false, {0, 1, 7, 8, 10, 11}},
        {"NotFound", {textRangeNotFound, 0}, false, {0, 1, 7, 8, 10, 11}},
        {"Composing", {9, 0}, true, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarkdownPreviewPlan::hidden(text, c.selection, c.marked), c.hidden) << c.name;
    }
    // A caret after a final line break sits on an empty line of its own.
    EXPECT_EQ(MarkdownPreviewPlan::hidden(u"# H\n", {4, 0}, false), (MarkdownPositionSet{0, 1}));
}

TEST(MarkdownPreviewPlan, TogglingFlipsOneBoxAndKeepsTheLength) {
    // Nested, CJK and fenced boxes. The ticked ones use a small x on purpose, because the round
    // trip below could not give back a capital one.
    const std::u16string texts[] = {
        u"- [ ] a\n- [x] b\n  * [ ] c",
        u"😀\n+ [x] 中文\n- [ ]\t",
        u"```\n- [ ] fenced\n```",
    };
    for (const auto& text : texts) {
        auto boxes = MarkdownPreviewPlan::taskCheckboxes(text);
        // Without this check a text that yields no boxes would skip the loops and pass.
        ASSERT_FALSE(boxes.empty());
        for (const auto& box : boxes) {
            // A position on either bracket or on the mark between them hits the box.
            for (std::int64_t position = box.tokenRange.location; position < box.tokenRange.location + 3; ++position) {
                auto once = MarkdownPreviewPlan::togglingTaskCheckbox(text, position);
                ASSERT_TRUE(once.has_value());
                EXPECT_EQ(once->size(), text.size());
                EXPECT_EQ(once->substr(box.tokenRange.location, 3), box.checked ? u"[ ]" : u"[x]");
                // Toggling replaces one unit by one unit, so the same position still hits the box
                // the second time.
                EXPECT_EQ(MarkdownPreviewPlan::togglingTaskCheckbox(*once, position), text);
            }
        }
        // Before the text, on its first unit and at its end there is no box token in these texts,
        // and the answer is nullopt rather than an unchanged text.
        for (std::int64_t position : {std::int64_t{-1}, std::int64_t{0}, static_cast<std::int64_t>(text.size())}) {
            EXPECT_EQ(MarkdownPreviewPlan::togglingTaskCheckbox(text, position), std::nullopt) << position;
        }
    }
    // A capital X counts as ticked. Toggling it again would write a small x.
    EXPECT_EQ(MarkdownPreviewPlan::togglingTaskCheckbox(u"- [X] a", 2), u"- [ ] a");
    // The token is {2, 3}, units 2 to 4, so 5 is the first position past it.
    EXPECT_EQ(MarkdownPreviewPlan::togglingTaskCheckbox(u"- [X] a", 5), std::nullopt);
}

TEST(MarkdownPreviewPlan, ChangedLineRangeWidensToTheEndAroundFences) {
    // `expected` is measured in the new text and covers whole lines with their line ends.
    struct Case {
        const char* name;
        std::u16string oldText, newText;
        TextRange expected;
    };
    // In OneLineEdited the line "bb\n" is 2..4 of the new text, giving {2, 3}. A fence in either
    // text stretches the range to the end, since it changes the meaning of what follows: typing
    // the third backtick gives 2 to 15, hence {2, 13}, and FenceRemoved widens although only the
    // old text had the fence. Equal texts still give a range, the last line, and an empty new text
    // gives {0, 0}.
    const Case cases[] = {
        {"OneLineEdited", u"a\nb\nc", u"a\nbb\nc", {2, 3}},
        {"LineJoined", u"a\nb\nc", u"ab\nc", {0, 3}},
        {"NoChange", u"a\nb", u"a\nb", {2, 1}},
        {"FenceTyped", u"x\n``\n- [ ] y\nz", u"x\n```\n- [ ] y\nz", {2, 13}},
        {"FenceLineEdited", u"```\nx\n```\ny", u"```js\nx\n```\ny", {0, 13}},
        {"FenceRemoved", u"a\n```\nb", u"a\n``\nb", {2, 4}},
        {"CRLFLines", u"a\r\nb\r\nc", u"a\r\nB\r\nc", {3, 3}},
        {"FromEmpty", u"", u"# h", {0, 3}},
        {"ToEmpty", u"# h", u"", {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MarkdownPreviewPlan::changedLineRange(c.oldText, c.newText), c.expected) << c.name;
    }
}

// Texts drawn from the characters the patterns care about, lone surrogates,
// pairs and every line end included; a fixed seed keeps failures repeatable.
std::u16string randomMarkdown(std::mt19937& random, std::size_t length) {
    // Units are drawn one by one, so the halves of the emoji usually land apart and a pair forms
    // only by chance.
    static const std::u16string alphabet = u"#*`~=[]()!\\>-+1. x X\t\n\r\u0085\u2028\u2029中a\xD83D\xDE00\xDC00\xD800";
    // The distribution includes its upper bound, hence the - 1.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[pick(random)]);
    return text;
}

TEST(MarkdownPreviewPlan, RandomTextsKeepEveryRangeInsideItsSpan) {
    std::mt19937 random(20261231);
    for (int round = 0; round < 400; ++round) {
        // Lengths run from 1 to 90, so the text is never empty here.
        const std::u16string text = randomMarkdown(random, 1 + round % 90);
        const auto size = static_cast<std::int64_t>(text.size());
        auto spans = MarkdownPreviewPlan::spans(text);
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const auto& span = spans[i];
            ASSERT_GE(span.range.location, 0);
            ASSERT_LE(span.range.location + span.range.length, size);
            ASSERT_GE(span.content.location, span.range.location);
            ASSERT_LE(span.content.location + span.content.length, span.range.location + span.range.length);
            // Ranges must lie inside the text and content inside its span; beyond that, the marker
            // lengths and the content length have to add up to the span's length, so no unit goes
            // unaccounted for.
            std::int64_t marked = 0;
            for (const auto& marker : span.markers) marked += marker.length;
            ASSERT_EQ(marked + span.content.length, span.range.length);
            if (i > 0) {
                // Spans come sorted by start. Equal starts are allowed, as a list and an italic
                // can begin at the same unit.
                ASSERT_LE(spans[i - 1].range.location, span.range.location);
            }
        }
        for (const auto& box : MarkdownPreviewPlan::taskCheckboxes(text)) {
            ASSERT_EQ(box.tokenRange.length, 3);
            // The middle of the token is the mark itself, so each reported box must be one that
            // toggling can find again.
            auto toggled = MarkdownPreviewPlan::togglingTaskCheckbox(text, box.tokenRange.location + 1);
            ASSERT_TRUE(toggled.has_value());
            ASSERT_EQ(toggled->size(), text.size());
        }
        // The modulus is size + 2, so the caret can also land at the end or one past it.
        const TextRange caret{static_cast<std::int64_t>(random() % (text.size() + 2)), 0};
        auto hidden = MarkdownPreviewPlan::hidden(text, caret, false);
        ASSERT_TRUE(std::is_sorted(hidden.begin(), hidden.end()));
        for (auto position : hidden) ASSERT_TRUE(position >= 0 && position < size);
        // The second text is unrelated to the first and often shorter. The changed range therefore
        // has to be checked against the new text's size, not the old one's.
        const std::u16string edited = randomMarkdown(random, 1 + round % 40);
        TextRange changed = MarkdownPreviewPlan::changedLineRange(text, edited);
        ASSERT_GE(changed.location, 0);
        ASSERT_LE(changed.location + changed.length, static_cast<std::int64_t>(edited.size()));
    }
}

// Answers every URL with a path and records what it was asked. A missing path in the results
// therefore comes from the plan and not from the resolver.
class RecordingResolver final : public MarkdownImageResolving {
public:
    std::optional<std::string> localPath(const std::string& url) const override {
        asked.push_back(url);
        return "/resolved/" + url;
    }
    // Mutable because the interface's `localPath` is const, yet the call has to be recorded.
    mutable std::vector<std::string> asked;
};

TEST(MarkdownPreviewPlan, ImagesResolveOnlyLocalLookingURLs) {
    // The third image has a backslash before it and is not reported, so five candidates give four
    // results. The first one is 11 units long, which puts the second at 12.
    const std::u16string text =
        u"![a](x.png) ![](https://h/y.png) \\![no](z.png) ![d](data:image/png;base64,AA) ![中](图/片.png)";
    RecordingResolver resolver;
    auto found = MarkdownPreviewPlan::images(text, &resolver);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0], (MarkdownImage{{0, 11}, u"a", u"x.png", "/resolved/x.png"}));
    // Remote and data URLs are still listed, only without a local path.
    EXPECT_EQ(found[1], (MarkdownImage{{12, 20}, u"", u"https://h/y.png", std::nullopt}));
    EXPECT_EQ(found[2].url, u"data:image/png;base64,AA");
    EXPECT_EQ(found[2].localPath, std::nullopt);
    EXPECT_EQ(found[3].alt, u"中");
    EXPECT_EQ(found[3].localPath, std::optional<std::string>("/resolved/图/片.png"));
    // Shows that the resolver was not even asked about the https and data URLs, and that it gets
    // the others as UTF-8 in text order.
    EXPECT_EQ(resolver.asked, (std::vector<std::string>{"x.png", "图/片.png"}));
    // Without a resolver the images are still found, each lacking a path.
    EXPECT_EQ(MarkdownPreviewPlan::images(text, nullptr)[0].localPath, std::nullopt);
    // A lone surrogate has no UTF-8 form, so the image gets no path although this resolver would
    // have answered.
    EXPECT_EQ(MarkdownPreviewPlan::images(u"![a](\xDC00.png)", &resolver)[0].localPath, std::nullopt);
}

// The temporary stream is destroyed at the end of the statement, so the file is written and closed
// on return. One letter is enough, as the test below expects such a file to be admitted by its
// name.
void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

TEST(MarkdownPreviewPlan, RootedResolverAdmitsOnlyImagesBelowTheRoot) {
    TempDir dir;
    auto root = dir.path() / "notes";
    // A directory with an image's name: its extension fits, but it is not a file and must be
    // refused. The call also creates `notes` and `img`, which the files below need.
    std::filesystem::create_directories(root / "img" / "folder.png");
    std::filesystem::create_directories(dir.path() / "outside");
    touch(root / "img" / "photo.PNG");
    touch(root / "img" / "my pic.png");
    touch(root / "img" / "photo.txt");
    touch(root / ".PNG");
    // This file and outside/a.png really exist, so refusing them is down to their place and not to
    // a missing file.
    touch(dir.path() / "x.png");
    touch(dir.path() / "outside" / "a.png");
    // By its spelling out/a.png lies below the root; only following the link shows that it leads
    // out.
    std::filesystem::create_directory_symlink(dir.path() / "outside", root / "out");
    std::filesystem::create_directory_symlink(root, dir.path() / "link-to-notes");

    // The expected paths are built on the root with its links resolved, because the temporary
    // directory may itself be reached through one.
    const std::string rootText = std::filesystem::weakly_canonical(root).string();
    struct Case {
        const char* url;
        std::optional<std::string> expected;
    };
    // Percent escapes are decoded before the location is judged: %20 finds "my pic.png", and
    // %2e%2e climbs out just as ".." does. Broken escapes, bytes that are not UTF-8 and a NUL are
    // refused. A ".." that stays inside is fine, even through the folder `sub`, which doesn't
    // exist. ".PNG" exists but is all name and no extension.
    const Case cases[] = {
        {"img/photo.PNG", rootText + "/img/photo.PNG"},
        {"img/my%20pic.png", rootText + "/img/my pic.png"},
        {"./img/sub/../photo.PNG", rootText + "/img/photo.PNG"},
        {"../x.png", std::nullopt},
        {"%2e%2e/x.png", std::nullopt},
        {"img/../../x.png", std::nullopt},
        {"/x.png", std::nullopt},
        {"out/a.png", std::nullopt},
        {"img/%zz.png", std::nullopt},
        {"img/photo.PNG%", std::nullopt},
        {"img/%ff.png", std::nullopt},
        {"img/%00.png", std::nullopt},
        {"https://example.com/a.png", std::nullopt},
        {"file:img/photo.PNG", std::nullopt},
        {"data:image/png;base64,AA", std::nullopt},
        {"img/photo.txt", std::nullopt},
        {"img/missing.png", std::nullopt},
        {".PNG", std::nullopt},
        {"img/folder.png", std::nullopt},
        {".", std::nullopt},
    };
    // The plain root, a link to it and a path with ".." must all come down to the same resolved
    // root and give the same answers.
    for (const auto& resolverRoot : {root, dir.path() / "link-to-notes", dir.path() / "notes" / "img" / ".."}) {
        RootedMarkdownImageResolver resolver(resolverRoot);
        EXPECT_EQ(resolver.root().string(), rootText);
        for (const auto& c : cases) {
            EXPECT_EQ(resolver.localPath(c.url), c.expected) << c.url << " under " << resolverRoot;
        }
    }
    // The set is in lower case while photo.PNG is admitted above, so a file's extension is matched
    // without regard to case.
    EXPECT_EQ(RootedMarkdownImageResolver::extensions(), (std::set<std::string>{"gif", "jpeg", "jpg", "png", "webp"}));
}

}  // namespace
}  // namespace corvelane
