// The payload readers: one table row per value kind and reader, from the
// rules of each reader and the cases where the page sends the "wrong" type.
#include "app/bridge/PayloadReaders.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

namespace corvelane {
namespace {

using nlohmann::json;
namespace P = BridgePayload;

// The value under "v"; a missing key is a payload without it.
json payloadWith(const std::optional<json>& value) {
    // Starts as an object because a default json is null, and a missing key would then be tested
    // on the wrong kind of payload.
    json payload = json::object();
    if (value) payload["v"] = *value;
    return payload;
}

// Holds the expected result of five readers for one value. Where a reader finds nothing usable,
// the plain ones give "" or 0 and the optional ones give nullopt.
struct ReaderRow {
    const char* name;
    std::optional<json> value;
    std::string string;
    std::optional<std::string> optionalString;
    std::optional<double> optionalDouble;
    std::int64_t integer;
    std::optional<std::int64_t> optionalInt;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const ReaderRow& row, std::ostream* out) { *out << row.name; }

// Means that the key is absent, unlike json(nullptr), which puts an explicit null under the key.
const std::optional<json> kMissing = std::nullopt;

// Integers follow different rules for text and numbers. Text must be a whole integer, so "4.5"
// gives 0 and nullopt, while the number 2.5 is cut towards zero to 2 and -2.9 to -2. A value
// beyond int64, such as the largest uint64, gives no integer but still reads as a double.
std::vector<ReaderRow> readerRows() {
    // Empty text counts as nothing for optionalString, but a single space is kept. Doubles accept
    // one leading sign, exponents and hex, so "0x1p3" is 1 times 2 to the 3rd, 8.0; leading spaces
    // and non-finite results are turned down. Lists and objects read as their JSON text, with each
    // slash escaped.
    return {
        {"Missing", kMissing, "", std::nullopt, std::nullopt, 0, std::nullopt},
        {"Null", json(nullptr), "", std::nullopt, std::nullopt, 0, std::nullopt},
        {"EmptyText", json(""), "", std::nullopt, std::nullopt, 0, std::nullopt},
        {"Space", json(" "), " ", " ", std::nullopt, 0, std::nullopt},
        {"IntegerText", json("42"), "42", "42", 42.0, 42, 42},
        {"PlusText", json("+7"), "+7", "+7", 7.0, 7, 7},
        {"LoneMinus", json("-"), "-", "-", std::nullopt, 0, std::nullopt},
        {"TwoSigns", json("+-7"), "+-7", "+-7", std::nullopt, 0, std::nullopt},
        {"DecimalText", json("4.5"), "4.5", "4.5", 4.5, 0, std::nullopt},
        {"LeadingSpaceText", json(" 2.5"), " 2.5", " 2.5", std::nullopt, 0, std::nullopt},
        {"HexText", json("0x1p3"), "0x1p3", "0x1p3", 8.0, 0, std::nullopt},
        {"ExponentText", json("-1.5e2"), "-1.5e2", "-1.5e2", -150.0, 0, std::nullopt},
        {"NanText", json("nan"), "nan", "nan", std::nullopt, 0, std::nullopt},
        {"InfinityText", json("-Infinity"), "-Infinity", "-Infinity", std::nullopt, 0, std::nullopt},
        {"OverflowingText", json("1e999"), "1e999", "1e999", std::nullopt, 0, std::nullopt},
        {"TwentyNines", json("99999999999999999999"), "99999999999999999999", "99999999999999999999", 1e20, 0,
         std::nullopt},
        {"Letters", json("abc"), "abc", "abc", std::nullopt, 0, std::nullopt},
        {"Three", json(3), "3", "3", 3.0, 3, 3},
        {"Twelve", json(12), "12", "12", 12.0, 12, 12},
        {"WholeDouble", json(5.0), "5", "5", 5.0, 5, 5},
        {"Fraction", json(2.5), "2.5", "2.5", 2.5, 2, 2},
        {"NegativeFraction", json(-2.9), "-2.9", "-2.9", -2.9, -2, -2},
        {"FourNine", json(4.9), "4.9", "4.9", 4.9, 4, 4},
        {"True", json(true), "1", "1", 1.0, 1, 1},
        {"False", json(false), "0", "0", 0.0, 0, 0},
        {"HugeUnsigned", json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615",
         "18446744073709551615", 18446744073709551615.0, 0, std::nullopt},
        {"HugeDouble", json(1e300), "1e+300", "1e+300", 1e300, 0, std::nullopt},
        {"Infinite", json(std::numeric_limits<double>::infinity()), "inf", "inf", std::nullopt, 0, std::nullopt},
        {"List", json::array({1, "a"}), R"([1,"a"])", R"([1,"a"])", std::nullopt, 0, std::nullopt},
        {"Object", json{{"k", "a/b"}}, R"({"k":"a\/b"})", R"({"k":"a\/b"})", std::nullopt, 0, std::nullopt},
        {"Int64Min", json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808", "-9223372036854775808",
         -9223372036854775808.0, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()},
    };
}

class ReaderTable : public ::testing::TestWithParam<ReaderRow> {};

TEST_P(ReaderTable, ReadsByTheRules) {
    const ReaderRow& row = GetParam();
    json payload = payloadWith(row.value);
    EXPECT_EQ(P::string(payload, "v"), row.string);
    EXPECT_EQ(P::optionalString(payload, "v"), row.optionalString);
    // Exact comparison works because the expected doubles are all finite; a NaN would not even
    // equal itself.
    EXPECT_EQ(P::optionalDouble(payload, "v"), row.optionalDouble);
    EXPECT_EQ(P::integer(payload, "v"), row.integer);
    EXPECT_EQ(P::optionalInt(payload, "v"), row.optionalInt);
}

// GoogleTest requires these names to be unique and free of spaces and punctuation, which limits
// what a row's name may be.
INSTANTIATE_TEST_SUITE_P(Values, ReaderTable, ::testing::ValuesIn(readerRows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PayloadReaders, ReadNothingFromAPayloadThatIsNoObject) {
    // A string key lookup on an array or a text throws in nlohmann::json, so the readers have to
    // deal with the payload's kind before they look for the key.
    for (const json& payload : {json::array({1}), json("v"), json(nullptr)}) {
        EXPECT_EQ(P::string(payload, "v"), "");
        EXPECT_EQ(P::optionalInt(payload, "v"), std::nullopt);
    }
}

TEST(PayloadReaders, InputPayloadTakesOnlyAnObject) {
    // Both levels have an "id", so the value read shows which level was chosen.
    json nested = {{"input", {{"id", "inner"}}}, {"id", "outer"}};
    EXPECT_EQ(P::string(P::inputPayload(nested), "id"), "inner");
    json textInput = {{"input", "x"}, {"id", "outer"}};
    // Comparing addresses proves that the fallback returns the caller's own payload by reference,
    // not a copy, so the result must not outlive the argument.
    EXPECT_EQ(&P::inputPayload(textInput), &textInput);
    EXPECT_EQ(P::string(P::inputPayload(textInput), "input"), "x");
    json listInput = {{"input", json::array()}, {"id", "outer"}};
    EXPECT_EQ(P::string(P::inputPayload(listInput), "id"), "outer");
}

struct FilterRow {
    const char* name;
    std::optional<json> value;
    SmartListFilters expected;
};

// Text is parsed as JSON and an object is read directly. Anything else, including text that does
// not parse or a member of the wrong type, gives default filters without throwing.
TEST(PayloadReaders, FiltersFromTextObjectOrNothing) {
    SmartListFilters open;
    open.status = "open";
    SmartListFilters work;
    work.tag = "work";
    SmartListFilters excluded;
    excluded.excludeTaskIds = {"tsk_1"};
    const std::vector<FilterRow> rows = {
        {"TextOfObject", json(R"({"status":"open"})"), open},
        {"Object", json{{"tag", "work"}}, work},
        {"ObjectWithList", json{{"excludeTaskIds", {"tsk_1"}}}, excluded},
        {"TextNotJSON", json("status=open"), {}},
        {"Number", json(5), {}},
        {"Nothing", std::nullopt, {}},
        {"WrongMemberType", json{{"status", 5}}, {}},
        {"List", json::array({"open"}), {}},
    };
    // All rows share one test, so the name is streamed to tell which one failed.
    for (const auto& row : rows) EXPECT_EQ(P::filters(row.value), row.expected) << row.name;
}

}  // namespace
}  // namespace corvelane
