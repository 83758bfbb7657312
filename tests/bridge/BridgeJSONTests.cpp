// JSON text across the bridge: lenient reading of messages, repaired writing
// of replies, the reply script and the error texts pages see.
#include "app/bridge/BridgeError.h"
#include "app/bridge/BridgeErrorText.h"
#include "app/bridge/BridgeJSON.h"
#include "core/base/Text.h"
#include "app/bridge/BridgeReply.h"
#include "core/base/CanonicalJSON.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "fakes/FakeWebView.h"
#include "fakes/ReplyDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <filesystem>
#include <stdexcept>

namespace corvelane {
namespace {

using nlohmann::json;

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(BridgeJSON, RepairsEachIllFormedSequence) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"a\xFF" "b", "a" + kReplacement + "b"},
        {"\xC3", kReplacement},                                 // truncated
        {"\xE0\x80\x80", kReplacement + kReplacement + kReplacement},  // overlong
        {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // encoded surrogate
        {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},  // beyond U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xE2\x82", kReplacement},  // one maximal subpart
    };
    for (const auto& [input, expected] : rows) {
        EXPECT_EQ(isValidUTF8(input), input == expected) << input;
        EXPECT_EQ(repairUTF8(input), expected) << input;
    }
}

TEST(BridgeJSON, ReadsMessagesLeniently) {
    const std::vector<std::pair<std::string, std::optional<json>>> rows = {
        {R"({"t":"\ud83d\ude00"})", json{{"t", "\xF0\x9F\x98\x80"}}},      // a pair stays a pair
        {R"({"t":"\ud83d"})", json{{"t", kReplacement}}},                  // high alone
        {R"({"t":"\ude00x"})", json{{"t", kReplacement + "x"}}},            // low alone
        {R"({"t":"\ud83d\u0041"})", json{{"t", kReplacement + "A"}}},      // high then no low
        {R"({"t":"\\ud83d"})", json{{"t", "\\ud83d"}}},                    // an escaped backslash, no escape
        {R"({"\ud800":1})", json{{kReplacement, 1}}},                      // keys too
        {"{\"t\":\"a\xC3\"}", json{{"t", "a" + kReplacement}}},
        {R"({"t":)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(parseMessageJSON(text), expected) << text;
}

TEST(BridgeJSON, RefusesMessagesNestedTooDeep) {
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parseMessageJSON(nested(kMaxMessageDepth)).has_value());
    EXPECT_FALSE(parseMessageJSON(nested(kMaxMessageDepth + 1)).has_value());
    EXPECT_FALSE(parseMessageJSON(nested(200000)).has_value());
}

TEST(BridgeJSON, WritesRepliesThatAlwaysParse) {
    json result = {{"bad\xFF", {1.5, std::nan(""), -std::numeric_limits<double>::infinity(), "x\xC0"}},
                   {"path", "a/b"},
                   {"whole", 2.0}};
    std::string text = replyJSON(result);
    EXPECT_EQ(text, "{\"bad" + kReplacement + "\":[1.5,null,null,\"x" + kReplacement +
                        "\"],\"path\":\"a\\/b\",\"whole\":2}");
    EXPECT_FALSE(json::parse(text, nullptr, false).is_discarded());
}

TEST(BridgeJSON, ReplyWriterMatchesTheSystemWriterAndTheRepair) {
    const std::vector<json> valid = {
        json{{"b", 1}, {"a", json::array({true, false, nullptr})}},
        json("tab\tquote\"slash/back\\\x01\x1f\x7f\u00e9\u4e2d\U0001F600"),
        json::array({0.1, -2.5e-300, 1e300, 3.0, -0.0, 9007199254740993.0, std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::uint64_t>::max()}),
        json::object(),
        json::array(),
    };
    for (const auto& document : valid) EXPECT_EQ(replyJSON(document), canonicalJSON(document)) << document.dump();
    // The same replacements as the ICU repair, in every position.
    for (const std::string bad : {"\xFF", "a\xC3", "\xE0\x80\x80z", "\xED\xA0\x80", "\xF0\x9F\x98", "\xF4\x90\x80\x80",
                                  "\xC3\xA9\x80\xE2\x82\xAC\xE2\x82", "\xC1\xBF", "\xF8\x88\x80\x80\x80"}) {
        EXPECT_EQ(replyJSON(json(bad)), jsonQuoted(repairUTF8(bad))) << json(repairUTF8(bad)).dump();
    }
}

// Whatever a page sends: reading never throws, and what was read is written
// back as JSON that reads as the same document (so a repaired text is
// repaired once, and a reply never needs a second repair).
TEST(BridgeJSON, ReadingThenWritingIsStable) {
    const std::string pieces[] = {"{", "}", "[", "]", "\"", ":", ",", "\\", "\\u", "d83d", "de00", "00e9", "\\n",
                                  "/", "1", "-0.5e3", "true", "null", "\xC3", "\xA9", "\xED", "\xA0", "\x80",
                                  "\xF0", "\x9F", "\xFF", "\x01", "a", "\xE4\xB8\xAD", " "};
    std::uint32_t state = 12345;  // a fixed sequence: the same inputs every run
    auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 16; };  // the high bits vary best
    int read = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = R"({"id":"x","channel":"c","payload":{"t":")";
        int count = static_cast<int>(next() % 12);
        for (int i = 0; i < count; ++i) text += pieces[next() % std::size(pieces)];
        if (next() % 2 == 0) text += R"("}})";
        std::optional<json> document;
        ASSERT_NO_THROW(document = parseMessageJSON(text)) << text;
        if (!document) continue;
        ++read;
        std::string written = replyJSON(*document);
        auto reread = parseMessageJSON(written);
        ASSERT_TRUE(reread.has_value()) << written;
        EXPECT_EQ(*reread, *document) << written;
        EXPECT_TRUE(isValidUTF8(written)) << written;
    }
    EXPECT_GT(read, 1000);  // the generator reaches the interesting side
}

TEST(BridgeReply, ScriptCarriesIdResultAndErrorWithoutBlanks) {
    SerializedReply reply = serializedReply("a\"b</script>", json{{"k", 1}}, std::string("line\nbreak"));
    EXPECT_EQ(replyScript(reply),
              R"(window.__corvelaneNativeResolve?.("a\"b<\/script>",{"k":1},"line\nbreak");)");
    auto decoded = test::decodeReply(replyScript(reply));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->id, "a\"b</script>");
    EXPECT_EQ(decoded->error, std::optional<std::string>("line\nbreak"));
}

TEST(BridgeReply, DeliveryFallsBackToTheRegistryView) {
    auto own = std::make_shared<test::FakeWebView>();
    auto current = std::make_shared<test::FakeWebView>();
    WebViewRegistry registry;
    SerializedReply reply = serializedReply("1", nullptr, std::nullopt);

    deliver(reply, ReplyTarget{own}, registry);
    EXPECT_EQ(own->scripts().size(), 1u);
    deliver(reply, ReplyTarget{nullptr}, registry);  // no view anywhere: dropped
    registry.setLastWebView(current);
    deliver(reply, ReplyTarget{nullptr}, registry);
    own->close();
    deliver(reply, ReplyTarget{own}, registry);
    EXPECT_EQ(own->scripts().size(), 1u);
    EXPECT_EQ(current->scripts().size(), 2u);
    current.reset();  // the registry holds it weakly
    deliver(reply, ReplyTarget{own}, registry);
    EXPECT_EQ(own->scripts().size(), 1u);
}

std::string textOf(auto&& thrower) {
    try {
        thrower();
    } catch (...) {
        return bridgeErrorText(std::current_exception());
    }
    return "nothing thrown";
}

TEST(BridgeErrorText, RendersEachKindOfFailure) {
    EXPECT_EQ(textOf([] { throw SQLiteTaskStoreError::invalidField("note_id"); }), R"(invalidField("note_id"))");
    EXPECT_EQ(textOf([] { throw SQLiteTaskStoreError::readOnlySource(); }), "readOnlySource");
    EXPECT_EQ(textOf([] { throw SQLiteTaskStoreError::sqlite("near \"x\": syntax error"); }),
              R"(sqlite("near \"x\": syntax error"))");
    EXPECT_EQ(textOf([] { throw BridgeError::unsupportedChannel("LIST_DATABASE_TASKS"); }),
              R"(Error Domain=CorvelaneReactBridge Code=1 "Unsupported native channel: LIST_DATABASE_TASKS" )"
              R"(UserInfo={NSLocalizedDescription=Unsupported native channel: LIST_DATABASE_TASKS})");
    EXPECT_EQ(textOf([] { throw std::runtime_error("own description"); }), "own description");
    std::string fileError = textOf([] { auto size = std::filesystem::file_size("/nonexistent/corvelane"); (void)size; });
    EXPECT_EQ(fileError.rfind("Error Domain=generic Code=2 \"", 0), 0u) << fileError;
    std::string jsonError = textOf([] { auto parsed = json::parse("{"); (void)parsed; });
    EXPECT_EQ(jsonError.rfind("Error Domain=nlohmann.json Code=101 \"", 0), 0u) << jsonError;
    EXPECT_EQ(textOf([] { throw 3.5; }), "Unknown exception of type double");
    EXPECT_EQ(bridgeErrorText(nullptr), "Unknown failure");
}

}  // namespace
}  // namespace corvelane
