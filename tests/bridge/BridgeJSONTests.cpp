// JSON text across the bridge: lenient reading of messages, repaired writing
// of replies, the reply script and the error texts pages see.
#include "app/bridge/BridgeError.h"
#include "app/bridge/BridgeErrorText.h"
#include "app/bridge/BridgeJSON.h"
#include "core/base/Text.h"
#include "app/bridge/BridgeReply.h"
#include "core/base/CanonicalJSON.h"
#include "core/base/JSONDecodingError.h"
#include "core/base/JSONNesting.h"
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

// Byte strings and JSON values go through the reader, the writers, the reply script and the error
// renderer, and most results are compared as exact text. `parseMessageJSON` yields a value
// together with the path of the first container that was nested too deeply; `serializedReply`
// turns a result or an error into JSON text, `replyScript` wraps it in a call, and `deliver`
// chooses the view that runs it. The constant is U+FFFD in UTF-8, the character that takes the
// place of bytes or escapes that form no text.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(BridgeJSON, RepairsEachIllFormedSequence) {
    // The count of replacements matters. E2 82 is a valid beginning that breaks off, so it gives
    // one. After E0 the byte 80 is not allowed, so E0 80 80 gives three, one for each byte. In the
    // third row the literal is split because "b" is a hex digit and would join the escape.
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
        // In these rows the input equals the expected text exactly when it was well formed, so one
        // comparison checks the validator and the repair together.
        EXPECT_EQ(isValidUTF8(input), input == expected) << input;
        EXPECT_EQ(repairUTF8(input), expected) << input;
    }
}

// Gives nothing for text that is not JSON. It also insists that no container was cut off, so
// deeply nested input needs `parseMessageJSON` itself.
std::optional<json> readValue(std::string_view text) {
    auto document = parseMessageJSON(text);
    if (!document) return std::nullopt;
    EXPECT_FALSE(document->deepPath.has_value()) << text;
    return document->value;
}

TEST(BridgeJSON, ReadsMessagesLeniently) {
    // The largest double is about 1.8e308, so 400 nines overflow even without an exponent.
    const std::string digits400(400, '9');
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
        // Numbers too large for a double read as null, the rest as they are.
        {R"({"n":1e999,"m":-1E+400,"k":[2e308,1]})", json{{"n", nullptr}, {"m", nullptr}, {"k", {nullptr, 1}}}},
        {"[" + digits400 + ",-" + digits400 + ".5]", json::array({nullptr, nullptr})},
        {R"({"s":"1e999","e":"\"1e999","t":1e308,"u":1e-999})",
         json{{"s", "1e999"}, {"e", "\"1e999"}, {"t", 1e308}, {"u", 0.0}}},
        {R"([01e999])", std::nullopt},  // not a JSON number: still not JSON
        {R"([1e999)", std::nullopt},
    };
    for (const auto& [text, expected] : rows) EXPECT_EQ(readValue(text), expected) << text;
}

// The decoders' path of the container at `level` of a run of arrays.
std::string arrayPathAt(std::size_t level) {
    std::string path;
    for (std::size_t i = 1; i < level; ++i) path += "[0]";
    return path;
}

TEST(BridgeJSON, ContainersBeyondTheBoundReadAsNullAndAreNamed) {
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    auto within = parseMessageJSON(nested(kMaxJSONNesting));
    ASSERT_TRUE(within.has_value());
    EXPECT_EQ(within->deepPath, std::nullopt);
    // With the bound lowered by one, the innermost array is reported, which proves that nothing
    // was cut at exactly the permitted depth.
    EXPECT_EQ(pathDeeperThan(within->value, kMaxJSONNesting - 1), arrayPathAt(kMaxJSONNesting));

    // One level too many, and a depth at which one call per level could exhaust the stack. Both
    // must name the same path: the first container past the bound, not the deepest.
    for (std::size_t depth : {kMaxJSONNesting + 1, std::size_t{200000}}) {
        SCOPED_TRACE(depth);
        auto beyond = parseMessageJSON(nested(depth));
        ASSERT_TRUE(beyond.has_value());
        EXPECT_EQ(beyond->deepPath, arrayPathAt(kMaxJSONNesting + 1));
        EXPECT_EQ(pathDeeperThan(beyond->value, kMaxJSONNesting), std::nullopt) << "nothing deeper is kept";
        // Walks `kMaxJSONNesting` - 1 steps down to the last container kept. It must hold null
        // where the next one was.
        const json* innermost = &beyond->value;
        for (std::size_t level = 1; level < kMaxJSONNesting; ++level) innermost = &(*innermost)[0];
        EXPECT_EQ(*innermost, json::array({nullptr}));
    }

    // The members around a deep one are read, before it and after it.
    const std::string text = R"({"channel":"c","payload":{"list":[1,)" + nested(300) + R"(,2],"after":true},"id":"7"})";
    auto message = parseMessageJSON(text);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->value["id"], "7");
    EXPECT_EQ(message->value["payload"]["after"], true);
    EXPECT_EQ(message->value["payload"]["list"][2], 2);
    // The root, `payload` and `list` take three levels, so array n of the run sits at level n + 3.
    // The first one past the bound is at `kMaxJSONNesting` + 1, which makes n `kMaxJSONNesting` -
    // 2.
    EXPECT_EQ(message->deepPath, "payload.list[1]" + arrayPathAt(kMaxJSONNesting - 2));
}

TEST(BridgeJSON, WritersRefuseValuesBeyondTheBound) {
    // Starts with one array and wraps it `depth` - 1 times. Moving the value keeps each round from
    // copying all that was built before.
    auto nestedValue = [](std::size_t depth) {
        json value = json::array();
        for (std::size_t i = 1; i < depth; ++i) value = json::array({std::move(value)});
        return value;
    };
    const json within = nestedValue(kMaxJSONNesting);
    EXPECT_EQ(replyJSON(within), std::string(kMaxJSONNesting, '[') + std::string(kMaxJSONNesting, ']'));
    EXPECT_EQ(canonicalJSON(within), replyJSON(within));

    // The surrounding object is a level of its own, so arrays of exactly the permitted depth are
    // one too deep here.
    const json beyond = {{"ok", 1}, {"deep", nestedValue(kMaxJSONNesting)}};
    const auto expected = JSONDecodingError::nestingTooDeep("deep" + arrayPathAt(kMaxJSONNesting));
    // Returns the refusal so that its path can be compared, or nothing if the writer accepted the
    // value. An exception of another type escapes and fails the test.
    const auto refusal = [&](auto&& write) -> std::optional<JSONDecodingError> {
        try {
            write();
        } catch (const JSONDecodingError& error) {
            return error;
        }
        return std::nullopt;
    };
    EXPECT_EQ(refusal([&] { replyJSON(beyond); }), expected);
    EXPECT_EQ(refusal([&] { canonicalJSON(beyond); }), expected);
    EXPECT_EQ(refusal([&] { canonicalJSON(nlohmann::ordered_json(beyond)); }), expected);
    EXPECT_EQ(refusal([&] { toSortedJSON(nlohmann::ordered_json(beyond)); }), expected);

    // A reply whose result is too deep still goes out, with the error naming why.
    SerializedReply reply = serializedReply("1", beyond, std::nullopt);
    // The result is dropped as a whole, not shortened, so a page never gets part of a value.
    EXPECT_EQ(reply.resultJSON, "null");
    EXPECT_NE(reply.errorJSON.find("nestingTooDeep"), std::string::npos) << reply.errorJSON;
}

TEST(BridgeJSON, WritesRepliesThatAlwaysParse) {
    // Covers what JSON can't hold: ill-formed text in a key and in a value, NaN and an infinity.
    // The numbers become null, the whole double 2.0 is written as 2, and the slash is escaped.
    json result = {{"bad\xFF", {1.5, std::nan(""), -std::numeric_limits<double>::infinity(), "x\xC0"}},
                   {"path", "a/b"},
                   {"whole", 2.0}};
    std::string text = replyJSON(result);
    EXPECT_EQ(text, "{\"bad" + kReplacement + "\":[1.5,null,null,\"x" + kReplacement +
                        "\"],\"path\":\"a\\/b\",\"whole\":2}");
    EXPECT_FALSE(json::parse(text, nullptr, false).is_discarded());
}

TEST(BridgeJSON, ReplyWriterMatchesTheSystemWriterAndTheRepair) {
    // Edge cases for the number writer: negative zero, both ends of the 64-bit range, and
    // 9007199254740993, which is 2^53 + 1 and has no exact double.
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
        // The failure message prints the repaired text because `dump` throws on invalid UTF-8.
        EXPECT_EQ(replyJSON(json(bad)), jsonQuoted(repairUTF8(bad))) << json(repairUTF8(bad)).dump();
    }
}

// Whatever a page sends: reading never throws, and what was read is written
// back as JSON that reads as the same document (so a repaired text is
// repaired once, and a reply never needs a second repair).
TEST(BridgeJSON, ReadingThenWritingIsStable) {
    // Includes halves of things: single surrogate escapes, lead bytes without their followers and
    // a bare backslash, so that joining them forms both valid and broken sequences.
    const std::string pieces[] = {"{", "}", "[", "]", "\"", ":", ",", "\\", "\\u", "d83d", "de00", "00e9", "\\n",
                                  "/", "1", "-0.5e3", "true", "null", "\xC3", "\xA9", "\xED", "\xA0", "\x80",
                                  "\xF0", "\x9F", "\xFF", "\x01", "a", "\xE4\xB8\xAD", " "};
    std::uint32_t state = 12345;  // a fixed sequence: the same inputs every run
    auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 16; };  // the high bits vary best
    int read = 0;
    for (int round = 0; round < 20000; ++round) {
        // The text stops inside an open string, so the pieces count as string content until one of
        // them closes it.
        std::string text = R"({"id":"x","channel":"c","payload":{"t":")";
        int count = static_cast<int>(next() % 12);
        for (int i = 0; i < count; ++i) text += pieces[next() % std::size(pieces)];
        // About half of the texts get their proper ending; most of the others stay cut off and
        // test the refusal.
        if (next() % 2 == 0) text += R"("}})";
        std::optional<MessageDocument> document;
        ASSERT_NO_THROW(document = parseMessageJSON(text)) << text;
        // A refusal is a proper outcome here; only an exception is not.
        if (!document) continue;
        ++read;
        std::string written = replyJSON(document->value);
        auto reread = parseMessageJSON(written);
        ASSERT_TRUE(reread.has_value()) << written;
        // Compares the whole documents, not just their text, so a second repair or a number that
        // changed on the way would show.
        EXPECT_EQ(*reread, *document) << written;
        EXPECT_TRUE(isValidUTF8(written)) << written;
    }
    // Without this floor the test could pass while nearly every text was refused and nothing was
    // compared.
    EXPECT_GT(read, 1000);  // the generator reaches the interesting side
}

TEST(BridgeReply, ScriptCarriesIdResultAndErrorWithoutBlanks) {
    // The id holds a quote and a closing script tag. Writing the slash as `\/` keeps that tag from
    // ending a script element, and the decoder gives the original text back.
    SerializedReply reply = serializedReply("a\"b</script>", json{{"k", 1}}, std::string("line\nbreak"));
    EXPECT_EQ(replyScript(reply),
              R"(window.__corvelaneNativeResolve?.("a\"b<\/script>",{"k":1},"line\nbreak");)");
    auto decoded = test::decodeReply(replyScript(reply));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->id, "a\"b</script>");
    EXPECT_EQ(decoded->error, std::optional<std::string>("line\nbreak"));
}

// A target's own view is used while it is open, and the registry's last view otherwise. `own` gets
// the first reply only. `current` gets two: one for the empty target and one after `own` was
// closed, although `own` still exists as an object.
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
    // This was the last strong reference, so the closing delivery finds no view and is dropped
    // without an error.
    current.reset();  // the registry holds it weakly
    deliver(reply, ReplyTarget{own}, registry);
    EXPECT_EQ(own->scripts().size(), 1u);
}

// Catches everything, since some rows throw types outside `std::exception`. The text is made
// inside the handler because `std::current_exception` is null once it has been left.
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
    // Code 2 is ENOENT, no such file. Only the beginning is compared because the rest of the
    // message is the library's wording.
    std::string fileError = textOf([] { auto size = std::filesystem::file_size("/nonexistent/corvelane"); (void)size; });
    EXPECT_EQ(fileError.rfind("Error Domain=generic Code=2 \"", 0), 0u) << fileError;
    std::string jsonError = textOf([] { auto parsed = json::parse("{"); (void)parsed; });
    EXPECT_EQ(jsonError.rfind("Error Domain=nlohmann.json Code=101 \"", 0), 0u) << jsonError;
    // A thrown value without a description is reported by its type, and a null pointer still gives
    // readable text.
    EXPECT_EQ(textOf([] { throw 3.5; }), "Unknown exception of type double");
    EXPECT_EQ(bridgeErrorText(nullptr), "Unknown failure");
}

}  // namespace
}  // namespace corvelane
