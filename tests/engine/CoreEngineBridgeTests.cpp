// The bridge itself: context creation, the smoke test, evaluation, envelope
// decoding and every error it reports, each against a script written for it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/engine/CoreEngine.h"
#include "tests/engine/EngineScriptBundle.h"

namespace corvelane {
namespace {

using test::EngineScriptBundle;
using test::workingScript;

// Drives a CoreEngine with small scripts placed in a bundle folder and checks the exact
// CoreEngineError each failure produces. A test usually builds script text with workingScript,
// hands the bundle's path to the engine and makes a call; errorOf then turns the thrown error into
// a value that can be compared. The script is loaded by the first call and not by the constructor,
// so creation failures surface there. Two parameterised suites hold the tables for the smoke
// test's verdict and for envelope decoding, and a new case there is one more row.
constexpr const char* kNotFound =
    "core-engine.js not found in bundle; run `cmake --build build --target corvelane_core_engine_script` before "
    "starting the app.";

// Hands the caught error back by value, so a test can compare code and message in one EXPECT_EQ.
// An exception of another type is not caught here and ends the test as a failure.
CoreEngineError errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const CoreEngineError& error) {
        return error;
    }
    // ADD_FAILURE records the failure and carries on. FAIL() would not compile here, because it
    // returns without a value from a function that must return one.
    ADD_FAILURE() << "no CoreEngineError was thrown";
    // The placeholder only satisfies the return type. The test has already failed at this point,
    // even if a later check happens to expect parseFailed.
    return CoreEngineError(CoreEngineErrorCode::parseFailed, "<none>");
}

// An empty body with a well-formed day is a request that a working script accepts, so an error
// seen here comes from creating the engine and not from the request.
CoreEngineError parseError(CoreEngine& engine) {
    return errorOf([&] { engine.parseNoteBody("", "2026-01-01"); });
}

// Three different entry points are called on one engine, which shows that the error does not
// depend on the operation and is reported again on each later call. The name printPages does not
// matter, since the missing script is reported first.
TEST(CoreEngineCreation, WithoutABundleEveryCallReportsTheMissingScript) {
    CoreEngine engine(std::nullopt);
    EXPECT_EQ(parseError(engine), CoreEngineError(CoreEngineErrorCode::engineUnavailable, kNotFound));
    EXPECT_EQ(errorOf([&] { engine.parseTaskDraft("x", "2026-01-01"); }),
              CoreEngineError(CoreEngineErrorCode::engineUnavailable, kNotFound));
    EXPECT_EQ(errorOf([&] { engine.callDocument("printPages", nlohmann::json::object()); }),
              CoreEngineError(CoreEngineErrorCode::engineUnavailable, kNotFound));
}

// A bundle folder that exists but is empty gives the same message as no bundle at all, so callers
// need not tell the two apart.
TEST(CoreEngineCreation, ABundleWithoutTheScriptReportsTheMissingScript) {
    test::TempDir empty;
    std::filesystem::create_directories(empty.path() / "CorvelaneIOS_CorvelaneIOSCore.bundle");
    CoreEngine engine(empty.path() / "CorvelaneIOS_CorvelaneIOSCore.bundle");
    EXPECT_EQ(parseError(engine), CoreEngineError(CoreEngineErrorCode::engineUnavailable, kNotFound));
}

// The second argument puts the script in a subfolder of the bundle instead of at its top level,
// and an ordinary call must still find it.
TEST(CoreEngineCreation, TheScriptMayStandInTheCoreEngineFolder) {
    EngineScriptBundle bundle(workingScript(), "CoreEngine");
    CoreEngine engine(bundle.path());
    EXPECT_TRUE(engine.parseNoteBody("", "2026-01-01").events.empty());
}

TEST(CoreEngineCreation, AScriptThatIsNotUTF8IsRefused) {
    // The byte C3 opens a two-byte UTF-8 sequence and must be followed by a byte from 80 to BF,
    // but 28 is a plain parenthesis. The bad bytes sit in a trailing script comment, so the
    // refusal comes from reading the file as text and not from a script error.
    EngineScriptBundle bundle(workingScript() + "// \xC3\x28 broken\n");
    CoreEngine engine(bundle.path());
    EXPECT_EQ(parseError(engine),
              CoreEngineError(CoreEngineErrorCode::engineUnavailable, "core-engine.js is not readable UTF-8."));
}

// One row of the smoke test table. The name also becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct SmokeCase {
    const char* name;
    std::string script;
    std::optional<std::string> failure;  // the expected message, none when creation passes
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SmokeCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const SmokeCase& c, std::ostream* out) { *out << c.name; }

class CoreEngineSmokeTest : public ::testing::TestWithParam<SmokeCase> {};

// A row that expects success must define echo, because the proof that the context was kept is a
// second function answering through it. Rows that expect failure need only the object the smoke
// test calls, or not even that.
TEST_P(CoreEngineSmokeTest, DecidesWhetherTheContextIsKept) {
    const SmokeCase& smoke = GetParam();
    EngineScriptBundle bundle(smoke.script);
    CoreEngine engine(bundle.path());
    if (!smoke.failure) {
        EXPECT_NO_THROW(engine.callDocument("echo", nlohmann::json::object()));
        return;
    }
    EXPECT_EQ(parseError(engine), CoreEngineError(CoreEngineErrorCode::engineUnavailable, *smoke.failure));
}

// This is one member of the script's object literal, spliced in by workingScript, which is why it
// ends with a comma. It wraps the request in a passing envelope, so the caller gets back what it
// sent.
const std::string kEcho = "  echo: function (request) { return { ok: true, data: request }; },\n";

// After the fixed prefix comes the exception the context holds, or "unknown engine error" when
// nothing was thrown. A function that throws TypeError('broken') therefore gives "TypeError:
// broken", while one that returns ok false gives the unknown text and its own message is dropped.
// The reply that is not JSON lacks its closing brace, so a mere search for "ok":true would accept
// it. The ReferenceError wording belongs to the script engine, so replacing that engine would
// change those rows.
INSTANTIATE_TEST_SUITE_P(
    Scripts, CoreEngineSmokeTest,
    ::testing::Values(
        SmokeCase{"Working", workingScript(kEcho), std::nullopt},
        // The reply is read as JSON, so another JSON writer's spacing does
        // not matter, and an "ok":true that is not the envelope's is no pass.
        SmokeCase{"OneSpaceAfterTheColon",
                  "var plain = JSON.stringify; JSON.stringify = function (v) { return plain(v, null, 1); };\n" +
                      workingScript(kEcho),
                  std::nullopt},
        SmokeCase{"OneSpaceBeforeTheColon",
                  "var plain = JSON.stringify;\n"
                  "JSON.stringify = function (v) { return plain(v).replace('\"ok\":', '\"ok\" :'); };\n" +
                      workingScript(kEcho),
                  std::nullopt},
        SmokeCase{"AnOkTrueInsideAFailure",
                  "var CorvelaneCoreEngine = { parseNoteBody: function () {\n"
                  "  return { ok: false, error: { code: 'x', message: '\"ok\":true' } }; } };",
                  "core engine smoke test failed: unknown engine error"},
        SmokeCase{"AReplyThatIsNotJSON",
                  "var CorvelaneCoreEngine = { parseNoteBody: function () { return 1; } };\n"
                  "JSON.stringify = function () { return '{\"ok\":true'; };",
                  "core engine smoke test failed: unknown engine error"},
        SmokeCase{"AnEmptyBodyAnsweredWithOkFalse",
                  "var CorvelaneCoreEngine = { parseNoteBody: function () {\n"
                  "  return { ok: false, error: { code: 'parse_failed', message: 'no' } }; } };",
                  "core engine smoke test failed: unknown engine error"},
        // The script never runs, so the smoke test's own exception is the
        // last one the context holds.
        SmokeCase{"ASyntaxError", "var CorvelaneCoreEngine = {;",
                  "core engine smoke test failed: ReferenceError: Can't find variable: CorvelaneCoreEngine"},
        // What the script's own evaluation raises is not looked at.
        SmokeCase{"AnExceptionAfterTheEngineIsDefined", workingScript(kEcho) + "JSON.parse('{');", std::nullopt},
        SmokeCase{"NoEngineObject", "var somethingElse = 1;",
                  "core engine smoke test failed: ReferenceError: Can't find variable: CorvelaneCoreEngine"},
        SmokeCase{"ASmokeTestThatThrows",
                  "var CorvelaneCoreEngine = { parseNoteBody: function () { throw new TypeError('broken'); } };",
                  "core engine smoke test failed: TypeError: broken"}),
    [](const ::testing::TestParamInfo<SmokeCase>& info) { return std::string(info.param.name); });

// A failed creation must not be remembered. The same engine object fails on the broken script and
// then succeeds once the file has been replaced, without being constructed again.
TEST(CoreEngineCreation, AFailedCreationIsRetriedOnTheNextCall) {
    EngineScriptBundle bundle("var CorvelaneCoreEngine = {;");
    CoreEngine engine(bundle.path());
    EXPECT_EQ(parseError(engine).code(), CoreEngineErrorCode::engineUnavailable);
    bundle.write(workingScript());
    EXPECT_TRUE(engine.parseNoteBody("", "2026-01-01").taskLines.empty());
}

// The counterpart of the retry: after one success the file is no longer needed. It is first
// overwritten with a broken script and then removed, so a second read would fail either way.
TEST(CoreEngineCreation, TheScriptIsNotReadAgainOnceTheContextStands) {
    EngineScriptBundle bundle(workingScript(kEcho));
    CoreEngine engine(bundle.path());
    EXPECT_EQ(engine.callDocument("echo", {{"a", 1}}), nlohmann::json({{"a", 1}}));
    bundle.write("var CorvelaneCoreEngine = {;");
    std::filesystem::remove(bundle.path() / "core-engine.js");
    // Sending 2 where the first call sent 1 shows that the script ran again and that the earlier
    // reply was not handed back.
    EXPECT_EQ(engine.callDocument("echo", {{"a", 2}}), nlohmann::json({{"a", 2}}));
}

// The counter is kept on the script's own object. The first call computes (undefined || 0) + 1 = 1
// and the second 1 + 1 = 2; a context rebuilt between the calls would answer 1 twice.
TEST(CoreEngineCreation, ScriptStateLivesOnBetweenCalls) {
    EngineScriptBundle bundle(workingScript("  count: function () { this.n = (this.n || 0) + 1; return { ok: true, data: this.n }; },\n"));
    CoreEngine engine(bundle.path());
    EXPECT_EQ(engine.callDocument("count", nullptr), 1);
    EXPECT_EQ(engine.callDocument("count", nullptr), 2);
}

// Replies of a function `reply` that returns whatever the case's expression
// gives; evaluated through the generic document call.
struct ReplyCase {
    const char* name;
    std::string expression;  // script text of the returned value
    CoreEngineErrorCode code;
    std::string message;     // exact, or a prefix when `prefixOnly`
    // Last and defaulted, so rows with an exact message can leave it out. The prefix form is for
    // messages that end in the decoder's own detail, whose wording is not pinned here.
    bool prefixOnly = false;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class CoreEngineReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// The row's expression is pasted after "return", so it is the raw script value, before it is
// turned into JSON text. That lets a row return undefined or a bare number, which an envelope
// helper could not express.
TEST_P(CoreEngineReplyTest, FailsWithTheBridgeError) {
    const ReplyCase& reply = GetParam();
    EngineScriptBundle bundle(workingScript("  reply: function () { return " + reply.expression + "; },\n"));
    CoreEngine engine(bundle.path());
    const CoreEngineError error = errorOf([&] { engine.callDocument("reply", nlohmann::json::object()); });
    EXPECT_EQ(error.code(), reply.code);
    if (reply.prefixOnly) {
        // With start position 0, rfind can match only at the beginning, so a result of 0 means the
        // message starts with the expected text.
        EXPECT_EQ(error.message().rfind(reply.message, 0), 0u) << error.message();
    } else {
        EXPECT_EQ(error.message(), reply.message);
    }
}

// The rows fix the order in which a reply is judged. An undefined result never becomes text and
// counts as an unavailable engine. A missing or non-boolean ok, or an error without a message,
// fails to decode. A well-formed envelope with neither data nor error gets the "without error
// detail" message, even when ok is true. A known error code is passed on, while an unknown one
// such as teapot becomes parseFailed and keeps its message.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, CoreEngineReplyTest,
    ::testing::Values(
        ReplyCase{"Undefined", "undefined", CoreEngineErrorCode::engineUnavailable, "engine returned no value"},
        ReplyCase{"OkTrueWithoutDataOrError", "{ ok: true }", CoreEngineErrorCode::parseFailed,
                  "engine returned ok=false without error detail"},
        ReplyCase{"NullDataAndNullError", "{ ok: false, data: null, error: null }", CoreEngineErrorCode::parseFailed,
                  "engine returned ok=false without error detail"},
        ReplyCase{"DataWithoutOk", "{ data: 1 }", CoreEngineErrorCode::parseFailed,
                  "engine envelope decode failed: ", true},
        ReplyCase{"OkNotABoolean", "{ ok: 1, data: 1 }", CoreEngineErrorCode::parseFailed,
                  "engine envelope decode failed: ", true},
        ReplyCase{"ANumberInsteadOfAnEnvelope", "42", CoreEngineErrorCode::parseFailed,
                  "engine envelope decode failed: ", true},
        ReplyCase{"ErrorWithoutMessage", "{ ok: false, error: { code: 'parse_failed' } }",
                  CoreEngineErrorCode::parseFailed, "engine envelope decode failed: ", true},
        ReplyCase{"AnUnknownErrorCode", "{ ok: false, error: { code: 'teapot', message: 'short and stout' } }",
                  CoreEngineErrorCode::parseFailed, "short and stout"},
        ReplyCase{"InvalidArgument", "{ ok: false, error: { code: 'invalid_argument', message: 'bad day' } }",
                  CoreEngineErrorCode::invalidArgument, "bad day"},
        ReplyCase{"EngineUnavailable", "{ ok: false, error: { code: 'engine_unavailable', message: 'later' } }",
                  CoreEngineErrorCode::engineUnavailable, "later"}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// Data that is present decides the outcome, whatever ok and error say. With NullDataAndNullError,
// this shows that the decoder goes by the presence of data and not by the flag.
TEST(CoreEngineEvaluation, DataWinsOverOkFalse) {
    EngineScriptBundle bundle(workingScript(
        "  reply: function () { return { ok: false, data: [1, 2], error: { code: 'parse_failed', message: 'x' } }; },\n"));
    CoreEngine engine(bundle.path());
    EXPECT_EQ(engine.callDocument("reply", nullptr), nlohmann::json::array({1, 2}));
}

// JavaScript refuses to convert a Symbol to a string implicitly, so there is a result but no text
// for it. This is reported differently from an undefined result, which counts as no value.
TEST(CoreEngineEvaluation, AResultWithoutTextForm) {
    EngineScriptBundle bundle(workingScript());
    CoreEngine engine(bundle.path());
    EXPECT_EQ(errorOf([&] { engine.evaluate("Symbol('x')"); }),
              CoreEngineError(CoreEngineErrorCode::engineUnavailable, "engine returned non-string result."));
}

TEST(CoreEngineEvaluation, AnEmptyResultReportsTheExceptionTheContextHolds) {
    EngineScriptBundle bundle(workingScript(
        "  fail: function () { throw new RangeError('too far'); },\n"
        "  nothing: function () { return undefined; },\n"));
    CoreEngine engine(bundle.path());
    // This call has to come first, while the context holds no exception. After "fail" has run, the
    // same function gives the RangeError text.
    EXPECT_EQ(errorOf([&] { engine.callDocument("nothing", nullptr); }),
              CoreEngineError(CoreEngineErrorCode::engineUnavailable, "engine returned no value"));
    EXPECT_EQ(errorOf([&] { engine.callDocument("fail", nullptr); }),
              CoreEngineError(CoreEngineErrorCode::engineUnavailable, "RangeError: too far"));
    // The exception is never cleared, so it still explains a later empty result.
    EXPECT_EQ(errorOf([&] { engine.callDocument("nothing", nullptr); }),
              CoreEngineError(CoreEngineErrorCode::engineUnavailable, "RangeError: too far"));
}

// Only a plain identifier is accepted as a function name. The rows cover an empty name, call
// syntax, a dotted path, a leading digit and a trailing space. The echo function exists, so the
// refusal is due to the form of the name and not to a missing function.
TEST(CoreEngineEvaluation, CallDocumentTakesOnlyAFunctionName) {
    EngineScriptBundle bundle(workingScript(kEcho));
    CoreEngine engine(bundle.path());
    for (const char* name : {"", "echo(1);echo", "a.b", "1echo", "echo "}) {
        EXPECT_EQ(errorOf([&] { engine.callDocument(name, nullptr); }).code(), CoreEngineErrorCode::invalidArgument)
            << name;
    }
}

TEST(CoreEngineEncoding, ARequestThatCannotBeEncodedNeverReachesTheEngine) {
    // With no script at all, reaching the engine would report the missing
    // script; an encoding failure must come first.
    CoreEngine engine(std::nullopt);
    // The byte C0 never occurs in well-formed UTF-8. nlohmann::json stores it without complaint
    // and throws only when the value is dumped, which is why the failure belongs to the encoding
    // step.
    const CoreEngineError error = errorOf([&] { engine.callDocument("echo", nlohmann::json("\xC0")); });
    EXPECT_EQ(error.code(), CoreEngineErrorCode::invalidArgument);
    EXPECT_EQ(error.message().rfind("request encode failed: ", 0), 0u) << error.message();
    // A note body's ill-formed bytes are read as U+FFFD instead, so that
    // request is written and reaches the (missing) engine.
    EXPECT_EQ(errorOf([&] { engine.parseNoteBody("bad \xFF byte", "2026-01-01"); }).code(),
              CoreEngineErrorCode::engineUnavailable);
}

// The raw values are the spellings that scripts put in an error's code, so changing one breaks the
// agreement with the script. The list in the loop is written by hand, and a new code has to be
// added to it.
TEST(CoreEngineErrorCodeTest, RawValuesRoundTrip) {
    for (const auto code : {CoreEngineErrorCode::engineUnavailable, CoreEngineErrorCode::invalidArgument,
                            CoreEngineErrorCode::parseFailed}) {
        EXPECT_EQ(coreEngineErrorCodeFromRawValue(toRawValue(code)), code);
    }
    EXPECT_EQ(toRawValue(CoreEngineErrorCode::engineUnavailable), "engine_unavailable");
    // The lookup is case-sensitive and answers an unknown spelling with an empty optional, not
    // with a default code.
    EXPECT_EQ(coreEngineErrorCodeFromRawValue("Engine_Unavailable"), std::nullopt);
    const CoreEngineError error(CoreEngineErrorCode::parseFailed, "why");
    // what() returns a C string, so EXPECT_STREQ is needed to compare characters; EXPECT_EQ would
    // compare pointers.
    EXPECT_STREQ(error.what(), "why");
    EXPECT_EQ(error.describe(), "why");
}

}  // namespace
}  // namespace corvelane
