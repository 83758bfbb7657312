// One JavaScriptCore context (through its GLib API), reduced to what the
// engine bridge needs: evaluate script text, read a result as text, and read
// the last exception the context holds. The context keeps its last
// exception until another one replaces it; nothing here clears it, so a
// later empty result can still be explained by an earlier exception.
// Not thread-safe: one owning thread creates, uses and destroys it.
#pragma once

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

    // Binds a global variable to a string value (ill-formed UTF-8 becomes
    // U+FFFD), so data can reach a script without becoming script text.
    void setGlobalText(const char* name, std::string_view text);

    // The text of the last exception raised in this context, when there is
    // one and it has a non-empty text form.
    std::optional<std::string> exceptionText() const;

private:
    struct Handle;
    explicit ScriptContext(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

}  // namespace corvelane::engine
