// One JavaScriptCore context (through its GLib API), reduced to what the
// engine bridge needs: evaluate script text, call a function with string
// arguments (so data reaches script without becoming script text), read a
// result as text, and read
// the last exception the context holds. The context keeps its last
// exception until another one replaces it; nothing here clears it, so a
// later empty result can still be explained by an earlier exception.
// Not thread-safe: one owning thread creates, uses and destroys it.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane::engine {

struct ScriptResult {
    enum class Kind {
        noValue,  // nothing, null or undefined
        noText,   // a value without a text form
        text,
    };
    Kind kind = Kind::noValue;
    std::string text;
};

class ScriptContext {
public:
    // Nothing when the engine cannot make a context.
    static std::unique_ptr<ScriptContext> create();
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    // `sourceName` labels the code in exception reports; empty for none.
    ScriptResult evaluate(std::string_view script, const char* sourceName = nullptr);

    // Applies the function that `functionSource` evaluates to, to string
    // arguments (ill-formed UTF-8 becomes U+FFFD), and reads its result as
    // evaluate does. Each distinct source is compiled once and its function
    // kept for the context's life, so a repeated call costs neither a parse
    // of script text nor globals to carry its data. A source that does not
    // evaluate to a function answers noValue.
    ScriptResult callFunction(const std::string& functionSource, std::initializer_list<std::string_view> texts);

    // The text of the last exception raised in this context, when there is
    // one and it has a non-empty text form.
    std::optional<std::string> exceptionText() const;

private:
    struct Handle;
    explicit ScriptContext(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

}  // namespace corvelane::engine
