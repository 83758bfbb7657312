/*
 * Tests JSONValue from construction through reading to encoding. Values come from the factories,
 * from parsed nlohmann nodes or from text, and are compared with trees built by hand. Encoding
 * goes through toJSON and canonicalJSON, and decoding the result must give an equal value. Several
 * tests share one sample tree, whose contents are spelled out again in their expected results.
 */
#include "core/base/CanonicalJSON.h"
#include "core/base/JSONDecodingError.h"
#include "core/base/JSONValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvelane;

namespace {

const double kInfinity = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Covers each kind, empty containers, a slash, quotes, a newline and a three-byte UTF-8 character.
// A change here also changes the canonical text expected in WritesEachCaseAsItsJSONType, and a
// change to the nested list may alter the count of 4 in the copy test.
JSONValue sampleTree() {
    return JSONValue::object({
        {"title", JSONValue::string("a/b \"quoted\" \xE4\xB8\xAD\n")},
        {"count", JSONValue::number(3)},
        {"ratio", JSONValue::number(0.1)},
        {"huge", JSONValue::number(1e300)},
        {"negative", JSONValue::number(-2.5)},
        {"done", JSONValue::boolean(false)},
        {"missing", JSONValue::null()},
        {"nested", JSONValue::object({{"list", JSONValue::array({JSONValue::number(1), JSONValue::string("x"),
                                                                 JSONValue::array({}), JSONValue::object({})})}})},
    });
}

TEST(JSONValueConstruction, ParsedTreeKeepsBooleansApartFromNumbers) {
    auto parsed = nlohmann::json::parse(R"({"flag":true,"one":1,"none":null,"list":[1,"text"]})");
    JSONValue expected = JSONValue::object({
        {"flag", JSONValue::boolean(true)},
        {"one", JSONValue::number(1)},
        {"none", JSONValue::null()},
        {"list", JSONValue::array({JSONValue::number(1), JSONValue::string("text")})},
    });
    // fromParsed and decode must agree on a tree in which every node has a JSON form; they differ
    // only where a node has none, as the next test shows.
    JSONValue value = JSONValue::fromParsed(parsed);
    EXPECT_EQ(value, expected);
    EXPECT_EQ(value.objectValue()->at("flag").kind(), JSONValue::Kind::boolean);
    EXPECT_EQ(value.objectValue()->at("one").kind(), JSONValue::Kind::number);
    EXPECT_EQ(JSONValue::decode(parsed), expected);
}

TEST(JSONValueConstruction, NodesWithoutJSONFormBecomeNullButAreRefusedByTheDecoder) {
    nlohmann::json binary = nlohmann::json::binary({1, 2, 3});
    // fromParsed cannot report a failure, so a binary node silently becomes null. decode throws
    // instead and names the node by its path.
    EXPECT_TRUE(JSONValue::fromParsed(binary).isNull());
    nlohmann::json wrapped = {{"outer", {{"inner", binary}}}};
    try {
        JSONValue::decode(wrapped);
        FAIL() << "binary node decoded";
    } catch (const JSONDecodingError& error) {
        EXPECT_EQ(error, JSONDecodingError::typeMismatch("outer.inner"));
        EXPECT_EQ(error.describe(), "typeMismatch(\"outer.inner\")");
    }
}

TEST(JSONValueAccessors, IntValueOnlyForWholeNonNegativeNumbersBelowTwoToThe63) {
    struct Case {
        JSONValue value;
        std::optional<std::int64_t> expected;
    };
    // 9223372036854774784 is 2^63 - 1024, the largest double below 2^63; the next double is 2^63
    // itself, which no longer fits a signed 64-bit integer. Negative zero counts as 0, while -3 is
    // refused although it would fit. Text and booleans are not converted.
    const Case cases[] = {
        {JSONValue::number(3), 3},
        {JSONValue::number(0), 0},
        {JSONValue::number(-0.0), 0},
        {JSONValue::number(9223372036854774784.0), 9223372036854774784LL},
        {JSONValue::number(9223372036854775808.0), std::nullopt},
        {JSONValue::number(1e19), std::nullopt},
        {JSONValue::number(3.5), std::nullopt},
        {JSONValue::number(-3), std::nullopt},
        {JSONValue::number(kInfinity), std::nullopt},
        {JSONValue::number(kNaN), std::nullopt},
        {JSONValue::string("3"), std::nullopt},
        {JSONValue::boolean(true), std::nullopt},
        {JSONValue::null(), std::nullopt},
        {JSONValue::array({JSONValue::number(3)}), std::nullopt},
        {JSONValue::object({{"n", JSONValue::number(3)}}), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.intValue(), c.expected) << c.value.toJSON().dump();
    }
}

TEST(JSONValueAccessors, EachAccessorAnswersOnlyForItsOwnCase) {
    EXPECT_EQ(JSONValue::string("x").stringValue(), "x");
    EXPECT_EQ(JSONValue::number(1).stringValue(), std::nullopt);

    EXPECT_EQ(JSONValue::number(2.5).doubleValue(), 2.5);
    // Infinity and NaN can be held as numbers, but they have no JSON form, so the accessor gives
    // no value for them.
    EXPECT_EQ(JSONValue::number(kInfinity).doubleValue(), std::nullopt);
    EXPECT_EQ(JSONValue::number(-kInfinity).doubleValue(), std::nullopt);
    EXPECT_EQ(JSONValue::number(kNaN).doubleValue(), std::nullopt);
    EXPECT_EQ(JSONValue::string("2.5").doubleValue(), std::nullopt);
    EXPECT_EQ(JSONValue::boolean(true).doubleValue(), std::nullopt);

    EXPECT_EQ(JSONValue::boolean(false).boolValue(), false);
    EXPECT_EQ(JSONValue::number(1).boolValue(), std::nullopt);
    EXPECT_EQ(JSONValue::string("true").boolValue(), std::nullopt);

    // These two accessors return pointers, and null means the wrong kind. An empty container still
    // gives a non-null pointer, so callers can tell the two apart.
    EXPECT_NE(JSONValue::object({}).objectValue(), nullptr);
    EXPECT_EQ(JSONValue::array({}).objectValue(), nullptr);
    EXPECT_NE(JSONValue::array({}).arrayValue(), nullptr);
    EXPECT_EQ(JSONValue::null().arrayValue(), nullptr);
}

TEST(JSONValueDecoding, BooleanTextsStayBooleans) {
    EXPECT_EQ(JSONValue::parse("false"), JSONValue::boolean(false));
    EXPECT_EQ(JSONValue::parse("true").kind(), JSONValue::Kind::boolean);
    EXPECT_EQ(JSONValue::parse("0"), JSONValue::number(0));
    EXPECT_EQ(JSONValue::parse("null"), JSONValue::null());
    EXPECT_EQ(JSONValue::parse("\"\\u00e9\\/\""), JSONValue::string("\xC3\xA9/"));
}

TEST(JSONValueDecoding, TextThatIsNotJSONIsDataCorrupted) {
    // In turn: no text at all, an unclosed object, a key without a value, a cut-off literal and a
    // trailing comma.
    for (const char* text : {"", "{", "{\"a\":}", "tru", "[1,]"}) {
        try {
            JSONValue::parse(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const JSONDecodingError& error) {
            EXPECT_EQ(error.errorCase(), JSONDecodingError::Case::dataCorrupted) << text;
        }
    }
}

TEST(JSONValueEncoding, WritesEachCaseAsItsJSONType) {
    // Canonical text has its keys in sorted order, no spaces, slashes escaped as \/ and non-ASCII
    // characters left as raw UTF-8. Whole numbers lose their fraction, so 3.0 is written as 3. The
    // UTF-8 bytes stand in an ordinary literal because a raw one would not resolve \x escapes.
    EXPECT_EQ(canonicalJSON(sampleTree().toJSON()),
              R"({"count":3,"done":false,"huge":1e+300,"missing":null,"negative":-2.5,)"
              R"("nested":{"list":[1,"x",[],{}]},"ratio":0.1,"title":"a\/b \"quoted\" )"
              "\xE4\xB8\xAD"
              R"(\n"})");
    // Numbers are held as doubles, so even 1 becomes a float node; it is canonicalJSON that writes
    // it without a fraction.
    EXPECT_TRUE(JSONValue::number(1).toJSON().is_number_float());
    EXPECT_TRUE(JSONValue::boolean(true).toJSON().is_boolean());
}

TEST(JSONValueEncoding, EncodingThenDecodingGivesAnEqualValue) {
    // 9007199254740993 is 2^53 + 1, which no double holds; the literal already rounds to
    // 9007199254740992, and that value must survive. For -0.0 the comparison does not show whether
    // the sign is kept, since it equals 0.0.
    const JSONValue values[] = {
        sampleTree(),
        JSONValue::null(),
        JSONValue::string(""),
        JSONValue::number(-0.0),
        JSONValue::number(123456789.125),
        JSONValue::number(9007199254740993.0),
        JSONValue::array({JSONValue::boolean(true), JSONValue::null(), sampleTree()}),
    };
    for (const auto& value : values) {
        // Checks two routes back: straight from the nodes, and through canonical text, where
        // digits could be lost.
        EXPECT_EQ(JSONValue::decode(value.toJSON()), value);
        EXPECT_EQ(JSONValue::parse(canonicalJSON(value.toJSON())), value) << canonicalJSON(value.toJSON());
    }
}

TEST(JSONValueEquality, ComparesCaseAndPayload) {
    // Key order does not matter within an object, while element order within an array does.
    EXPECT_EQ(JSONValue::parse(R"({"a":1,"b":[true,null]})"), JSONValue::parse(R"({"b":[true,null],"a":1})"));
    EXPECT_NE(JSONValue::parse("[1,2]"), JSONValue::parse("[2,1]"));
    EXPECT_NE(JSONValue::parse(R"({"a":1})"), JSONValue::parse(R"({"a":1,"b":1})"));
    EXPECT_NE(JSONValue::number(1), JSONValue::boolean(true));
    EXPECT_NE(JSONValue::string("1"), JSONValue::number(1));
    EXPECT_NE(JSONValue::null(), JSONValue::string(""));
    EXPECT_EQ(JSONValue::null(), JSONValue::null());
    EXPECT_EQ(JSONValue::number(0.0), JSONValue::number(-0.0));
    // NaN differs from itself, and this carries into containers, so a tree holding one never
    // matches a tree built the same way.
    EXPECT_NE(JSONValue::number(kNaN), JSONValue::number(kNaN));
    EXPECT_NE(JSONValue::array({JSONValue::number(kNaN)}), JSONValue::array({JSONValue::number(kNaN)}));
}

TEST(JSONValueCopies, ACopyIsUnaffectedByTheOriginalGoingAway) {
    JSONValue copy;
    {
        // The inner block destroys the original before the copy is read, so storage borrowed from
        // it would show up in the nested lookups.
        JSONValue original = sampleTree();
        copy = original;
    }
    EXPECT_EQ(copy, sampleTree());
    EXPECT_EQ(copy.objectValue()->at("nested").objectValue()->at("list").arrayValue()->size(), 4u);
}

}  // namespace
