// The direct reader of parseNoteBody replies must answer exactly like the
// generic envelope decoding: the same body, or the same error.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "support/TestEngine.h"
#include "core/engine/CoreEngine.h"
#include "core/engine/EngineEnvelope.h"
#include "core/engine/NoteBodyEnvelopeReader.h"
#include "tests/engine/EngineScriptBundle.h"

namespace corvelane {
namespace {

using Outcome = std::variant<EngineNoteBody, CoreEngineError>;

// The reference answer: the envelope is decoded first, then its data through
// EngineNoteBody::fromJSON. Only CoreEngineError becomes an outcome to compare; another exception
// type escapes and fails the test.
Outcome generic(const std::string& text) {
    try {
        return engine::decodeData(engine::decodeEnvelope(text), [](const nlohmann::json& value, const std::string& path) {
            return EngineNoteBody::fromJSON(value, path);
        });
    } catch (const CoreEngineError& error) {
        return error;
    }
}

// Covers the whole public reader, including its fallback to the generic decoding. Agreement here
// therefore doesn't show which path answered; the tests ask readWellFormedNoteBody separately for
// that.
Outcome direct(const std::string& text) {
    try {
        return engine::readNoteBodyEnvelope(text);
    } catch (const CoreEngineError& error) {
        return error;
    }
}

// Requires both readers to give the same kind of outcome and then the same content, whether that
// is a body or an error.
void expectSameOutcome(const std::string& text) {
    const Outcome expected = generic(text);
    const Outcome actual = direct(text);
    // Fatal on purpose: it leaves this helper before std::get below could ask for an alternative
    // the other outcome doesn't hold.
    ASSERT_EQ(expected.index(), actual.index()) << text;
    if (const auto* body = std::get_if<EngineNoteBody>(&expected)) {
        EXPECT_EQ(*body, std::get<EngineNoteBody>(actual)) << text;
        // Equality is canonical; the bytes must match as well.
        EXPECT_EQ(body->toJSON().dump(), std::get<EngineNoteBody>(actual).toJSON().dump()) << text;
    } else {
        EXPECT_EQ(std::get<CoreEngineError>(expected), std::get<CoreEngineError>(actual)) << text;
    }
}

// Fills the optional fields as well as the required ones, so a field dropped by one reader shows
// up as a difference. Test cases edit this text by exact match, so changing its spelling or values
// means changing those patterns too.
const std::string kEvent =
    R"({"title":"Trip","startAt":"2025-03-04","dueAt":"2025-03-06","allDay":true,"explicitDate":false,)"
    R"("layer":"work","recurrence":"RRULE:FREQ=WEEKLY","reminderOffsetMinutes":15,"tags":["a","b"],)"
    R"("line":4,"lines":[4],"indent":"  "})";
// In the raw string, \t is the two-character JSON escape and not a tab byte, and the pattern that
// replaces the indent relies on that spelling.
const std::string kTaskLine =
    R"({"title":"Buy","done":true,"tags":["x"],"scheduledAt":"2025-03-01T09:00:00","dueAt":"2025-03-02",)"
    R"("parentTitle":"Shop","text":"Buy #x","line":2,"lines":[2],"indent":"\t"})";

// Pastes its arguments in as raw JSON, without quoting or checking, so a caller can pass null or
// malformed fragments. The result has ok true and no error key; cases that need another shape are
// written out by hand.
std::string envelope(const std::string& events, const std::string& taskLines, const std::string& tags = "[]") {
    return R"({"ok":true,"data":{"events":)" + events + R"(,"taskLines":)" + taskLines + R"(,"inlineTags":)" + tags + "}}";
}

// Replaces the first match only. The check names a pattern that is no longer in the text; without
// a match, replace throws std::out_of_range, so a case can't silently run on unchanged input.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

TEST(NoteBodyEnvelopeReader, AnswersLikeTheGenericDecoding) {
    // The task line appears twice so that the walk has to get past a separator between elements
    // and start a second object afresh.
    const std::string full = envelope("[" + kEvent + "]", "[" + kTaskLine + "," + kTaskLine + "]", R"(["x","中文"])");
    // The order matters, because the checks after the table go by index: 0 to 8 must be read by
    // the direct walk, and 9 is the text with 3.0. Put new cases after those, or adjust the
    // bounds. Entries 3 and 4 have ok false and still yield a body, as their data is present.
    // Entry 8 gives a task line a numeric startAt, which is skipped as an unknown key there, not
    // refused for its type.
    const std::vector<std::string> texts = {
        full,
        envelope("[]", "[]"),
        R"({"ok":true,"data":{"events":[],"taskLines":[],"inlineTags":[]},"error":null})",
        R"({"data":{"inlineTags":[],"taskLines":[],"events":[]},"extra":{"a":[1,{"b":null}]},"ok":false})",
        R"({"ok":false,"data":{"events":[],"taskLines":[],"inlineTags":[]},"error":{"code":"parse_failed","message":"m"}})",
        // Optional fields null, absent, or set twice (the last one counts).
        envelope(R"([{"title":"E","startAt":"2025-03-04","allDay":false,"dueAt":null,"tags":null,"lines":null}])", "[]"),
        envelope(R"([{"title":"E","startAt":"2025-03-04","allDay":false,"dueAt":"x","dueAt":null,"layer":null,"layer":"y"}])", "[]"),
        envelope("[]", R"([{"title":"a","title":"b","done":false,"tags":["1"],"tags":[],"scheduledAt":"","text":"t","line":1,"lines":[1],"lines":[],"indent":"","parentTitle":null}])"),
        // Unknown keys, nested at every level.
        envelope(R"([{"title":"E","x":{"y":[1,2,{"z":"w"}]},"startAt":"2025-03-04","allDay":true,"n":1.5}])",
                 R"([{"title":"a","done":false,"tags":[],"scheduledAt":"","text":"t","line":1,"lines":[1],"indent":"","q":[[]],"startAt":3}])"),
        // Numbers: whole floats are integers to the generic reader.
        envelope(R"([{"title":"E","startAt":"2025-03-04","allDay":true,"line":3.0}])", "[]"),
        replaced(full, R"("reminderOffsetMinutes":15)", R"("reminderOffsetMinutes":-9223372036854775808)"),
        replaced(full, R"("reminderOffsetMinutes":15)", R"("reminderOffsetMinutes":9223372036854775808)"),
        // Failures of every kind.
        R"({"ok":true,"data":null})",
        R"({"ok":true})",
        R"({"data":{"events":[],"taskLines":[],"inlineTags":[]}})",
        R"({"ok":"yes","data":{"events":[],"taskLines":[],"inlineTags":[]}})",
        R"({"ok":false,"error":{"code":"invalid_argument","message":"bad"}})",
        R"({"ok":false,"data":null,"error":{"code":"teapot","message":"short"}})",
        R"({"ok":true,"data":{"events":[],"taskLines":[],"inlineTags":[]},"error":{"code":1,"message":"m"}})",
        R"({"ok":true,"data":[]})",
        R"({"ok":true,"data":{"events":[],"taskLines":[]}})",
        R"({"ok":true,"data":{"events":[1],"taskLines":[],"inlineTags":[]}})",
        envelope("[]", "[]", "[1]"),
        envelope("[]", "[]", "null"),
        envelope(R"([{"title":"E","startAt":"2025-03-04"}])", "[]"),
        envelope(R"([{"title":"E","startAt":"2025-03-04","allDay":"true"}])", "[]"),
        envelope(R"([{"title":"E","startAt":"2025-03-04","allDay":true,"line":2.5}])", "[]"),
        envelope(R"([{"title":"E","startAt":"2025-03-04","allDay":true,"tags":[null]}])", "[]"),
        envelope("[]", "[" + replaced(kTaskLine, R"("lines":[2],)", "") + "]"),
        envelope("[]", "[" + replaced(kTaskLine, R"("indent":"\t")", R"("indent":null)") + "]"),
        envelope("[]", "[" + replaced(kTaskLine, R"("line":2)", R"("line":"2")") + "]"),
        envelope("[]", "[" + replaced(kTaskLine, R"("tags":["x"])", R"("tags":"x")") + "]"),
        full + " x",
        full.substr(0, full.size() / 2),
        "",
        "42",
        "[]",
    };
    // A fatal failure inside the helper returns only from the helper, so the remaining texts are
    // still compared.
    for (const std::string& text : texts) expectSameOutcome(text);
    // The ordinary successes take the direct walk, not the fallback.
    for (std::size_t i = 0; i < 9; ++i) EXPECT_TRUE(engine::readWellFormedNoteBody(texts[i]).has_value()) << texts[i];
    EXPECT_FALSE(engine::readWellFormedNoteBody(texts[9]).has_value());  // 3.0: left to the generic reader
}

// The text itself, token by token: white space, escapes, UTF-8, numbers
// and nesting read as the generic decoding reads them, and every text it
// rejects is rejected here too.
TEST(NoteBodyEnvelopeReader, ReadsTheJsonGrammarLikeTheGenericDecoding) {
    const auto withTitle = [](const std::string& title) {
        return envelope("[]", "[" + replaced(kTaskLine, R"("title":"Buy")", R"("title":)" + title) + "]");
    };
    // Swaps just the number after the line key; the lines array keeps its 2. With 01, for example,
    // the text reads "line":01 and the rest stays valid, so the number alone decides the outcome.
    const auto withLine = [](const std::string& line) {
        return envelope("[]", "[" + replaced(kTaskLine, R"("line":2)", R"("line":)" + line) + "]");
    };
    // One hundred arrays nested in each other, balanced and so well-formed. It is placed under an
    // unknown key, where a reader has to skip it.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    struct Case {
        std::string text;
        // False makes no demand on the direct walk: the outcomes must still agree, but either path
        // may produce them. It doesn't by itself mean that the text is invalid.
        bool direct;  // a well-formed success the direct walk must take itself
    };
    // The line values sit at the edges of 64 bits: 9223372036854775807 is the largest signed
    // value, -9223372036854775809 is one below the smallest, and 18446744073709551616 is one above
    // the largest unsigned one. The largest unsigned value itself appears under an unknown key,
    // where it only has to be skipped. The refused byte sequences are an overlong slash (C0 AF), a
    // character cut short (E4 B8) and an encoded surrogate (ED A0 80). The refused escapes include
    // a high surrogate alone, a low one alone, and a high one followed by an ordinary character.
    const std::vector<Case> cases = {
        {" \t\r\n{ \"ok\" : true ,\n\"data\" : { \"events\" : [ ] , \"taskLines\" : [ " + kTaskLine +
             " ] , \"inlineTags\" : [ \"a\" , \"b\" ] } }\n ",
         true},
        {withTitle(R"("q\"b\\s\/l\b\f\n\r\t\u00e9\u4E2D\ud83d\ude00\u0000z")"), true},
        {withTitle("\"\xE4\xB8\xAD\xF0\x9F\x98\x80\x7F\""), true},
        {withTitle(R"("")"), true},
        {withLine("-0"), true},
        {withLine("9223372036854775807"), true},
        {envelope(R"([{"title":"E","startAt":"2025-03-04","allDay":true,"x":[1e5,-2.5E-3,0.0,-0,18446744073709551615]}])", "[]"), true},
        // Escapes and bytes the grammar refuses.
        {withTitle(R"("\ud83d")"), false},
        {withTitle(R"("\ude00x")"), false},
        {withTitle(R"("\ud83d\u0041")"), false},
        {withTitle(R"("\u12G4")"), false},
        {withTitle(R"("\x")"), false},
        {withTitle("\"\xC0\xAF\""), false},
        {withTitle("\"\xE4\xB8\""), false},
        {withTitle("\"\xED\xA0\x80\""), false},
        {withTitle("\"a\x01z\""), false},
        {withTitle("\"open"), false},
        // Numbers the grammar refuses or that leave 64 bits.
        {withLine("01"), false},
        {withLine("1."), false},
        {withLine("-"), false},
        {withLine("+1"), false},
        {withLine("1e"), false},
        {withLine("18446744073709551616"), false},
        {withLine("-9223372036854775809"), false},
        // Structure: literals, separators, nesting, a byte order mark.
        {withLine("tru"), false},
        {replaced(envelope("[]", "[]"), R"("inlineTags":[])", R"("inlineTags":["a",])"), false},
        {replaced(envelope("[]", "[]"), R"("ok":true,)", R"("ok":true,,)"), false},
        {replaced(envelope("[]", "[]"), R"("ok":true)", R"("ok" true)"), false},
        {replaced(envelope("[]", "[]"), R"("ok":true)", R"("ok":true,"deep":)" + deep), false},
        {"\xEF\xBB\xBF" + envelope("[]", "[]"), false},
        {envelope("[]", "[]") + "}", false},
    };
    for (const Case& c : cases) {
        expectSameOutcome(c.text);
        // Without this check, a direct walk that gave up on each text would still pass, because
        // the fallback would supply matching answers.
        if (c.direct) {
            EXPECT_TRUE(engine::readWellFormedNoteBody(c.text).has_value()) << c.text;
        }
    }
}

TEST(NoteBodyEnvelopeReader, AgreesOnTheShippedScriptsReplies) {
    // Mixes checkbox items, one of them nested, with three dated bullets: Sync, Lunch and Trip.
    // The emoji markers and Chinese text also put multi-byte UTF-8 into the reply.
    const std::string note =
        "# Plan #p\n- [ ] A #x 📅 2025-03-04\n  - [x] B ⏳ 2025-03-01 10:00\n"
        "- 2025-03-04 09:00-10:00 Sync #team ⏰ 5 🔁 every week @work\n- 明天 Lunch\n- 2025-03-04..2025-03-06 Trip\n";
    // A fixed today keeps relative dates such as 明天 (tomorrow) independent of the clock.
    nlohmann::json request = {{"markdown", note}, {"today", "2025-03-01"}};
    const nlohmann::json data = test::testEngine()->callDocument("parseNoteBody", request);
    // callDocument returns the data alone, so the envelope is rebuilt around it. nlohmann::json
    // sorts object keys by default, which puts data ahead of ok in the dumped text.
    const std::string text = nlohmann::json({{"ok", true}, {"data", data}}).dump();
    expectSameOutcome(text);
    EXPECT_TRUE(engine::readWellFormedNoteBody(text).has_value());
    // Ties the reader to the engine's own parseNoteBody for the same note and day. The count below
    // rules out agreement on an empty body.
    EXPECT_EQ(engine::readNoteBodyEnvelope(text), test::testEngine()->parseNoteBody(note, "2025-03-01"));
    EXPECT_EQ(engine::readNoteBodyEnvelope(text).events.size(), 3u);
}

}  // namespace
}  // namespace corvelane
