// Calling a compiled function with string arguments: the path every engine
// operation takes, so its data must arrive intact and its failures read as
// an evaluation's do.
#include "core/engine/ScriptContext.h"

#include <gtest/gtest.h>

#include <string>

namespace corvelane::engine {
namespace {

class ScriptContextTest : public ::testing::Test {
protected:
    std::unique_ptr<ScriptContext> context = ScriptContext::create();
};

TEST_F(ScriptContextTest, ArgumentsArriveAsTheirTexts) {
    ASSERT_TRUE(context);
    // The reply is JSON, so that a NUL in it survives the way back too.
    const std::string join = "(function (a, b) { return JSON.stringify([a.length, a, b]); })";
    struct Case {
        std::string a;
        std::string b;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", "", R"([5,"plain",""])"},
        {"明天 开会", "x", R"([5,"明天 开会","x"])"},
        // Data, never script text: quotes and an embedded NUL stay as given.
        {std::string("a\0b", 3), "'); throw 1; ('", R"([3,"a\u0000b","'); throw 1; ('"])"},
        // Ill-formed bytes become U+FFFD.
        {"bad \xFF", "ok", "[5,\"bad \xEF\xBF\xBD\",\"ok\"]"},
    };
    for (const auto& c : cases) {
        ScriptResult result = context->callFunction(join, {c.a, c.b});
        ASSERT_EQ(result.kind, ScriptResult::Kind::text);
        EXPECT_EQ(result.text, c.expected);
    }
}

TEST_F(ScriptContextTest, EachSourceIsCompiledOnceAndKeepsItsState) {
    ASSERT_TRUE(context);
    const std::string counter = "(function () { var n = 0; return function () { n += 1; return String(n); }; })()";
    EXPECT_EQ(context->callFunction(counter, {}).text, "1");
    EXPECT_EQ(context->callFunction(counter, {}).text, "2");
    // The function sees the context's globals as they are at each call.
    context->evaluate("var shared = 'first';");
    const std::string read = "(function () { return shared; })";
    EXPECT_EQ(context->callFunction(read, {}).text, "first");
    context->evaluate("shared = 'second';");
    EXPECT_EQ(context->callFunction(read, {}).text, "second");
}

TEST_F(ScriptContextTest, FailuresReadAsAnEvaluationsDo) {
    ASSERT_TRUE(context);
    EXPECT_EQ(context->callFunction("42", {}).kind, ScriptResult::Kind::noValue) << "not a function";
    EXPECT_EQ(context->callFunction("(function () { return undefined; })", {}).kind, ScriptResult::Kind::noValue);
    EXPECT_EQ(context->callFunction("(function () { return Symbol('s'); })", {}).kind, ScriptResult::Kind::noText);
    ScriptResult thrown = context->callFunction("(function (m) { throw new RangeError(m); })", {"too far"});
    EXPECT_EQ(thrown.kind, ScriptResult::Kind::noValue);
    EXPECT_EQ(context->exceptionText(), "RangeError: too far");
}

}  // namespace
}  // namespace corvelane::engine
