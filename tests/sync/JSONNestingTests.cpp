// Deep documents are refused at a stated bound, with the path of the first
// container beyond it, by every decoder a hostile document reaches.
#include "core/engine/print/PrintRequest.h"
#include "core/base/JSONDecodingError.h"
#include "core/base/JSONNesting.h"
#include "core/base/JSONText.h"
#include "core/base/JSONValue.h"
#include "core/sync/SyncV1Pull.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvelane;

namespace {

// Alternates arrays (even steps) and objects (odd steps) around `inner`, then closes them in
// reverse order. nested(3) gives [{"k":[1]}], and nested(0) gives `inner` alone.
std::string nested(std::size_t levels, const std::string& inner = "1") {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += i % 2 == 0 ? "[" : "{\"k\":";
    text += inner;
    for (std::size_t i = levels; i-- > 0;) text += i % 2 == 0 ? "]" : "}";
    return text;
}

// The path the decoders give the container at `level` of nested(): "[0]"
// for each array step, ".k" for each object step.
std::string pathAt(std::size_t level, const std::string& base = {}) {
    std::string path = base;
    // Level 1 is the outermost container and adds nothing to the base, so level n takes n - 1
    // steps: level 4 gives "[0].k[0]".
    for (std::size_t i = 1; i < level; ++i) {
        if ((i - 1) % 2 == 0) {
            path += "[0]";
        } else {
            path += path.empty() ? "k" : ".k";
        }
    }
    return path;
}

// Gives nullopt when the body finishes normally. Exceptions of other types pass through and fail
// the test.
std::optional<JSONDecodingError> decodingError(const std::function<void()>& body) {
    try {
        body();
    } catch (const JSONDecodingError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(JSONNesting, TheBoundHoldsAtExactlyItsLevel) {
    const struct {
        std::size_t levels;
        bool refused;
    } cases[] = {{1, false}, {255, false}, {256, false}, {257, true}, {30000, true}};
    // 256 levels is the last accepted depth and 257 the first refused. 30000 shows that a text far
    // past the bound ends in the same error, not in exhausted stack.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        // The text reader refuses before it builds a level beyond the bound;
        // the decoders refuse a tree built some other way at the same level.
        auto parseError = decodingError([&] { parseJSONText(nested(c.levels)); });
        // nlohmann's own parser sets no depth bound, so it can build the deep tree that the
        // decoder and pathDeeperThan must then refuse.
        const nlohmann::json document = nlohmann::json::parse(nested(c.levels));
        auto error = decodingError([&] { JSONValue::decode(document); });
        EXPECT_EQ(pathDeeperThan(document, kMaxJSONNesting).has_value(), c.refused);
        if (!c.refused) {
            EXPECT_FALSE(parseError.has_value());
            EXPECT_FALSE(error.has_value());
            continue;
        }
        ASSERT_TRUE(error.has_value());
        // The error names the first container past the bound, hence the level after
        // kMaxJSONNesting and not the deepest one.
        EXPECT_EQ(*error, JSONDecodingError::nestingTooDeep(pathAt(kMaxJSONNesting + 1)));
        EXPECT_EQ(parseError, error);
        EXPECT_EQ(pathDeeperThan(document, kMaxJSONNesting), pathAt(kMaxJSONNesting + 1));
    }
}

TEST(JSONNesting, TheFirstDeepContainerInTheTextIsNamed) {
    const std::string text = "{\"a\":[1,2,3],\"b\":[0,{\"c\":" + nested(300) + "}]}";
    // The root object is level 1, the array at b is level 2 and the object at b[1] is level 3, so
    // level n of nested() lies at document level n + 3. The first refused level, kMaxJSONNesting +
    // 1, is therefore level kMaxJSONNesting - 2 of nested().
    EXPECT_EQ(decodingError([&] { parseJSONText(text); }),
              JSONDecodingError::nestingTooDeep("b[1].c" + pathAt(kMaxJSONNesting - 2)));
    const nlohmann::json document = nlohmann::json::parse(text);
    // By the same shift, a bound of 10 is first passed at document level 11, which is level 8 of
    // nested().
    EXPECT_EQ(pathDeeperThan(document, 10), "b[1].c" + pathAt(8));
    EXPECT_EQ(pathDeeperThan(document, 10, "payload"), "payload.b[1].c" + pathAt(8));
    // Depth is counted per branch, not summed over siblings: both branches here reach exactly 3.
    // In the next text only the second one reaches a fourth level, at [1][0][0].
    EXPECT_EQ(pathDeeperThan(parseJSONText("[[[1]],[[2]]]"), 3), std::nullopt);
    EXPECT_EQ(pathDeeperThan(parseJSONText("[[[1]],[[[2]]]]"), 3), "[1][0][0]");
    // A scalar is not a container, so even a bound of 0 holds for it.
    EXPECT_EQ(pathDeeperThan(nlohmann::json(5), 0), std::nullopt);
}

TEST(JSONNesting, OtherDecodingErrorsStillNameTheirPath) {
    // The leading 1 makes nlohmann read the inner braces as an array, so the object holding the
    // binary node is element 1. That node has no JSON form, which the decoder reports as a type
    // mismatch.
    nlohmann::json document = {{"list", {1, {{"x", nlohmann::json::binary({1, 2})}}}}};
    EXPECT_EQ(decodingError([&] { JSONValue::decode(document, "payload"); }),
              JSONDecodingError::typeMismatch("payload.list[1].x"));
    EXPECT_EQ(decodingError([&] { JSONValue::decodeObject(nlohmann::json::array(), "payload"); }),
              JSONDecodingError::typeMismatch("payload"));
}

TEST(JSONNesting, ANumberBeyondADoubleIsACorruptDocument) {
    // 1e400 lies beyond the largest double, about 1.8e308. The parser's own message must survive
    // in the payload.
    auto error = decodingError([&] { JSONValue::parse(R"({"manual_order":1e400})"); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->errorCase(), JSONDecodingError::Case::dataCorrupted);
    EXPECT_NE(error->payload().find("number overflow"), std::string::npos) << error->payload();
}

TEST(JSONNesting, APulledChangeNestedWithoutEndIsRefusedWhole) {
    const std::string page = R"({"protocol_version":1,"server_time":"2026-03-01T12:00:00Z","workspace_id":"ws","remote_cursor":"1",)"
                             R"("changes":[{"entity_type":"task","entity_id":"t","operation":"upsert","sequence":1,)"
                             R"("payload":{"deep":)" +
                             nested(30000) + "}}]}";
    auto error = decodingError([&] { decodeJSONText<SyncV1PullResponse>(page); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->errorCase(), JSONDecodingError::Case::nestingTooDeep);
    // Only the start of the path is compared, as the rest runs through some 250 further steps.
    EXPECT_EQ(error->payload().rfind("changes[0].payload.deep", 0), 0u) << error->payload();
}

TEST(JSONNesting, APrintRequestNestedWithoutEndNeverReachesTheWriter) {
    const nlohmann::json request = nlohmann::json::parse(R"({"items":[{"x":)" + nested(100000) + "}]}");
    auto error = decodingError([&] { printEngineRequestJSON(request); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->errorCase(), JSONDecodingError::Case::nestingTooDeep);
    EXPECT_EQ(error->payload().rfind("items[0].x", 0), 0u);
    // The three containers around nested(200) make 203 levels, within the bound, so the request is
    // written.
    EXPECT_NO_THROW(printEngineRequestJSON(parseJSONText(R"({"items":[{"x":)" + nested(200) + "}]}")));
}

}  // namespace
