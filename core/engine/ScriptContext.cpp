#include "core/engine/ScriptContext.h"

#include <jsc/jsc.h>

#include "core/base/Text.h"
#include "platform/glib/GObjectOwner.h"

#include <unordered_map>
#include <vector>

namespace corvelane::engine {

using platform::GObjectOwner;

struct ScriptContext::Handle {
    // Declared first so that the compiled functions go before their context.
    GObjectOwner<JSCContext> context;
    // Compiled functions by their source.
    std::unordered_map<std::string, GObjectOwner<JSCValue>> functions;
};

namespace {

ScriptResult resultOf(GObjectOwner<JSCValue> value) {
    ScriptResult result;
    if (!value) return result;
    if (jsc_value_is_null(value.get()) || jsc_value_is_undefined(value.get())) return result;
    // Converting may itself run script (a toString that throws); a failure
    // leaves no text.
    gchar* text = jsc_value_to_string(value.get());
    value.reset();
    if (!text) {
        result.kind = ScriptResult::Kind::noText;
        return result;
    }
    result.kind = ScriptResult::Kind::text;
    result.text = text;
    g_free(text);
    return result;
}

// A new string value from bytes, so an embedded NUL does not cut the text
// short.
GObjectOwner<JSCValue> stringValue(JSCContext* context, std::string_view text) {
    std::string repaired;
    if (!isValidUTF8(text)) {
        repaired = repairUTF8(text);
        text = repaired;
    }
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    GObjectOwner<JSCValue> value(jsc_value_new_string_from_bytes(context, bytes));
    g_bytes_unref(bytes);
    return value;
}

}  // namespace

std::unique_ptr<ScriptContext> ScriptContext::create() {
    auto handle = std::make_unique<Handle>();
    handle->context.reset(jsc_context_new());
    if (!handle->context) return nullptr;
    return std::unique_ptr<ScriptContext>(new ScriptContext(std::move(handle)));
}

ScriptContext::ScriptContext(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

ScriptContext::~ScriptContext() = default;

ScriptResult ScriptContext::evaluate(std::string_view script, const char* sourceName) {
    const auto length = static_cast<gssize>(script.size());
    JSCContext* context = handle_->context.get();
    return resultOf(GObjectOwner<JSCValue>(
        sourceName ? jsc_context_evaluate_with_source_uri(context, script.data(), length, sourceName, 1)
                   : jsc_context_evaluate(context, script.data(), length)));
}

ScriptResult ScriptContext::callFunction(const std::string& functionSource,
                                         std::initializer_list<std::string_view> texts) {
    JSCValue* function = nullptr;
    if (auto found = handle_->functions.find(functionSource); found != handle_->functions.end()) {
        function = found->second.get();
    } else {
        GObjectOwner<JSCValue> value(jsc_context_evaluate(handle_->context.get(), functionSource.data(),
                                                          static_cast<gssize>(functionSource.size())));
        if (!value || !jsc_value_is_function(value.get())) return {};
        function = handle_->functions.emplace(functionSource, std::move(value)).first->second.get();
    }
    std::vector<GObjectOwner<JSCValue>> owned;
    std::vector<JSCValue*> arguments;
    owned.reserve(texts.size());
    arguments.reserve(texts.size());
    for (std::string_view text : texts) {
        owned.push_back(stringValue(handle_->context.get(), text));
        arguments.push_back(owned.back().get());
    }
    return resultOf(GObjectOwner<JSCValue>(
        jsc_value_function_callv(function, static_cast<guint>(arguments.size()), arguments.data())));
}

std::optional<std::string> ScriptContext::exceptionText() const {
    // Borrowed from the context; read it at once, before anything else can
    // replace (and free) it.
    JSCException* exception = jsc_context_get_exception(handle_->context.get());
    if (!exception) return std::nullopt;
    gchar* text = jsc_exception_to_string(exception);
    if (!text) return std::nullopt;
    std::string out = text;
    g_free(text);
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace corvelane::engine

// Freeing a JavaScriptCore virtual machine (a test's engine, a context that
// failed its smoke test) leaves a few small allocations of the library's own
// behind. They are not ours to free, so the leak checker of sanitizer runs
// is told to ignore allocations made inside that library. Weak, so that a
// program with suppressions of its own keeps them.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libjavascriptcoregtk-6.0.so\n";
}
