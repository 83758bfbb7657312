// Repair of bytes meant as UTF-8: one U+FFFD per maximal invalid subpart,
// valid text untouched.
#include "platform/Utf8Repair.h"

#include <gtest/gtest.h>

namespace corvelane::platform {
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
    for (const auto& row : rows) EXPECT_EQ(repairUtf8(row.in), row.out);
}

}  // namespace
}  // namespace corvelane::platform
