/*
 * Runs jsQuoted over a table of raw byte strings and compares each result with the exact
 * double-quoted literal expected for it.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/engine/JsQuoted.h"

namespace corvelane {
namespace {

struct QuoteCase {
    std::string input;
    std::string literal;
};

class JsQuotedTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(JsQuotedTest, WritesTheLiteral) { EXPECT_EQ(jsQuoted(GetParam().input), GetParam().literal); }

// GoogleTest finds this by argument-dependent lookup, so a failing row shows its expected literal
// instead of a raw byte dump of the struct.
void PrintTo(const QuoteCase& c, std::ostream* out) { *out << c.literal; }

INSTANTIATE_TEST_SUITE_P(
    Escapes, JsQuotedTest,
    ::testing::Values(QuoteCase{"", "\"\""},
                      QuoteCase{"plain 'single' text", "\"plain 'single' text\""},
                      QuoteCase{"q\"b\\t\tbell\x07" "p\u2029", "\"q\\\"b\\\\t\\tbell\\u0007p\\u2029\""},
                      QuoteCase{"a\nb\rc", "\"a\\nb\\rc\""},
                      QuoteCase{"\b\f\x1f\x7f", "\"\\u0008\\u000c\\u001f\x7f\""},
                      QuoteCase{std::string("nul\0end", 7), "\"nul\\u0000end\""},
                      QuoteCase{"ls\u2028", "\"ls\\u2028\""},
                      QuoteCase{"中文 😀 é", "\"中文 😀 é\""},
                      // Ill-formed bytes cannot reach the script as they are.
                      QuoteCase{"bad\xFFz\xE4\xB8", "\"bad\uFFFDz\uFFFD\""}));

}  // namespace
}  // namespace corvelane
