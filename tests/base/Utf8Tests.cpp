// Repair of bytes meant as UTF-8: one U+FFFD per maximal invalid subpart,
// valid text untouched; the check and the scalar walk agree with it.
#include "base/Utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvelane {
namespace {

TEST(Utf8Repair, Table) {
    const std::string r = "\xEF\xBF\xBD";
    struct Row {
        std::string in;
        std::string out;
    };
    const std::vector<Row> rows = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a" + r + "b"},
        {"\x80\x80", r + r},
        {"\xC0\xAF", r + r},                   // overlong
        {"\xED\xA0\x80", r + r + r},           // encoded surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},   // past U+10FFFF
        {"\xF0\x9F\x98", r},                   // cut short at the end
        {"\xE2\x82x", r + "x"},                // cut short before ASCII
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& row : rows) EXPECT_EQ(repairUTF8(row.in), row.out);
    for (const auto& row : rows) EXPECT_EQ(isValidUTF8(row.in), row.in == row.out) << row.in;
}

// The check reads ASCII runs several bytes at a time: a broken or a
// multi-byte sequence is found wherever it falls in or across such a run,
// and at the very end of the text.
TEST(Utf8Repair, SequencesAtEveryOffsetOfALongASCIIRun) {
    const std::string r = "\xEF\xBF\xBD";
    struct Row {
        std::string sequence;
        std::string repaired;
    };
    const std::vector<Row> rows = {
        {"\xFF", r},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xE2\x82", r},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& row : rows) {
        for (std::size_t before = 0; before <= 19; ++before) {
            for (std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{9}}) {
                const std::string text = std::string(before, 'a') + row.sequence + std::string(after, 'b');
                const std::string wanted = std::string(before, 'a') + row.repaired + std::string(after, 'b');
                EXPECT_EQ(repairUTF8(text), wanted) << before << " " << after;
                EXPECT_EQ(isValidUTF8(text), row.sequence == row.repaired) << before << " " << after;
            }
        }
    }
}

// Each step of a walk: the scalar, or U+FFFD with the subpart it stands for.
TEST(Utf8Repair, ScalarsOfAWalk) {
    struct Row {
        std::string text;
        std::vector<std::pair<char32_t, std::size_t>> steps;
    };
    const std::vector<Row> rows = {
        {"a\xC3\xA9", {{U'a', 1}, {0xE9, 2}}},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", {{0x20AC, 3}, {0x1F600, 4}}},
        {"\xF0\x9F\x98x", {{0xFFFD, 3}, {U'x', 1}}},
        {"\xED\xA0\x80", {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}}},
        {"\xC1\xBF", {{0xFFFD, 1}, {0xFFFD, 1}}},
    };
    for (const auto& row : rows) {
        std::vector<std::pair<char32_t, std::size_t>> steps;
        std::string rebuilt;
        for (std::size_t at = 0; at < row.text.size();) {
            const UTF8Scalar next = scalarAt(row.text, at);
            steps.emplace_back(next.scalar, next.length);
            appendUTF8(rebuilt, next.scalar);
            at += next.length;
        }
        EXPECT_EQ(steps, row.steps) << row.text;
        EXPECT_EQ(rebuilt, repairUTF8(row.text)) << row.text;
    }
}

}  // namespace
}  // namespace corvelane
