// Accelerator texts to key combinations, as the page stores them.
#include "app/shell/capture/HotKeyAccelerator.h"
#include "app/shell/capture/HotKeyKeyTable.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace corvelane {
namespace {

// A text and the combination it should give; an absent `expected` means the parser must refuse the
// text.
struct ParseCase {
    std::string text;
    std::optional<ParsedHotKey> expected;
};

constexpr std::uint32_t kCommand = HotKeyModifier::command;
constexpr std::uint32_t kShift = HotKeyModifier::shift;
constexpr std::uint32_t kOption = HotKeyModifier::option;
constexpr std::uint32_t kControl = HotKeyModifier::control;

class HotKeyParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HotKeyParseTable, ParsesOrRefuses) {
    const ParseCase& c = GetParam();
    auto parsed = parseHotKeyAccelerator(c.text);
    // Fatal on a mismatch, because the lines below read `expected` whenever parsing succeeded and
    // would otherwise read an absent value.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << "\"" << c.text << "\"";
    if (parsed) {
        EXPECT_EQ(parsed->keyCode, c.expected->keyCode) << c.text;
        EXPECT_EQ(parsed->modifiers, c.expected->modifiers) << c.text;
    }
}

// 768 is Command and Shift together, and "CommandOrControl" counts as Command. Case and spaces
// around a piece do not matter, a repeated modifier adds nothing, and empty or blank pieces are
// skipped, so "Ctrl+ +K" equals "Ctrl+K". Refused are a key without a modifier ("K"), a modifier
// without a key ("Shift+"), a key that is not last ("K+Ctrl") and unknown names; "Cmd" is one of
// these although "Command" is accepted.
INSTANTIATE_TEST_SUITE_P(
    Accelerators, HotKeyParseTable,
    ::testing::Values(
        ParseCase{"CommandOrControl+Shift+K", ParsedHotKey{40, 768}},
        ParseCase{"  commandOrCONTROL + sHiFt +  k ", ParsedHotKey{40, 768}},
        ParseCase{"command+shift+k", ParsedHotKey{40, 768}},
        ParseCase{"Meta+K", ParsedHotKey{40, kCommand}}, ParseCase{"Super+K", ParsedHotKey{40, kCommand}},
        ParseCase{"Ctrl+A", ParsedHotKey{0, kControl}}, ParseCase{"Control+Space", ParsedHotKey{49, kControl}},
        ParseCase{"Alt+Enter", ParsedHotKey{36, kOption}}, ParseCase{"Alt+Return", ParsedHotKey{36, kOption}},
        ParseCase{"Option+F12", ParsedHotKey{111, kOption}},
        ParseCase{"Shift+Shift+5", ParsedHotKey{23, kShift}},
        ParseCase{"Ctrl+Alt+Shift+Command+ArrowLeft",
                  ParsedHotKey{123, kControl | kOption | kShift | kCommand}},
        ParseCase{"Ctrl++K", ParsedHotKey{40, kControl}},  // a doubled plus adds no piece
        ParseCase{"Ctrl+`", ParsedHotKey{50, kControl}}, ParseCase{"Ctrl+\\", ParsedHotKey{42, kControl}},
        ParseCase{"Ctrl+=", ParsedHotKey{24, kControl}},
        // Refused
        ParseCase{"K", std::nullopt}, ParseCase{"Shift+", std::nullopt}, ParseCase{"Cmd+K", std::nullopt},
        ParseCase{"Shift++", std::nullopt}, ParseCase{"", std::nullopt}, ParseCase{"+", std::nullopt},
        ParseCase{"Ctrl+Plus", std::nullopt}, ParseCase{"Ctrl+Escape", std::nullopt},
        ParseCase{"Ctrl+F13", std::nullopt}, ParseCase{"Hyper+K", std::nullopt},
        ParseCase{"K+Ctrl", std::nullopt}, ParseCase{"Ctrl+ +K", ParsedHotKey{40, kControl}}));

TEST(HotKeyKeyTable, HoldsSixtySevenNamesWithDistinctCodesBesideReturnAndEnter) {
    // Sets drop duplicates, so a name entered twice, or two other keys given the same code by
    // mistake, would lower the counts checked below.
    std::set<std::string_view> names;
    std::set<std::uint32_t> codes;
    for (const HotKeyName& entry : kHotKeyNames) {
        names.insert(entry.name);
        codes.insert(entry.keyCode);
    }
    EXPECT_EQ(names.size(), 67u);
    EXPECT_EQ(codes.size(), 66u);  // "return" and "enter" share the Return key
    // The lookup itself trims spaces and ignores case, so callers may pass a piece of text as it
    // was split.
    EXPECT_EQ(hotKeyCode(" ENTER "), 36u);
    // 6 has code 22 and 5 has 23: codes do not follow the order of the digits, so they have to be
    // looked up and cannot be computed from the character.
    EXPECT_EQ(hotKeyCode("6"), 22u);
    EXPECT_EQ(hotKeyCode("5"), 23u);
    EXPECT_EQ(hotKeyCode("f3"), 99u);
    EXPECT_EQ(hotKeyCode("ArrowDown"), 125u);
    EXPECT_EQ(hotKeyCode("'"), 39u);
    // A plus sign separates pieces and has no spelled-out name in the table either, so the lookup
    // comes back empty.
    EXPECT_FALSE(hotKeyCode("plus"));
}

}  // namespace
}  // namespace corvelane
