/*
 * Runs engine functions in a lazily built script context and turns their replies into JSON. A
 * callDocument request is checked and serialised on the caller's thread, passes through callObject
 * and callToText, and is applied to a wrapper function by applyToText on the queue. The reply text
 * then comes back to the caller's thread, where the envelope is decoded. evaluate takes the same
 * route with plain script text through evaluateToText. Both routes obtain the context from
 * engineContext, which is why that must run on the queue.
 */
#include "core/engine/CoreEngine.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "core/engine/CoreResourceBundle.h"
#include "core/engine/EngineEnvelope.h"
#include "core/base/Text.h"
#include "core/engine/ScriptContext.h"

namespace corvelane {

namespace {

constexpr const char* kQueueLabel = "app.corvelane.core-engine";
constexpr const char* kScriptSourceName = "corvelane://core/core-engine.js";
constexpr const char* kSmokeTest =
    "JSON.stringify(CorvelaneCoreEngine.parseNoteBody({ markdown: \"\", today: \"2026-01-01\" }))";

// Being noreturn lets callers use it as a final step, with no return or break after it.
[[noreturn]] void unavailable(std::string message) {
    throw CoreEngineError(CoreEngineErrorCode::engineUnavailable, std::move(message));
}

// An empty file gives an empty text, not an absent one; as a script it defines nothing and is
// turned down by the smoke test.
std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(contents).str();
}

}  // namespace

CoreEngine::CoreEngine(std::optional<std::filesystem::path> resourceBundle)
    : resourceBundle_(std::move(resourceBundle)), queue_(kQueueLabel) {}

CoreEngine::~CoreEngine() {
    // The context belongs to the queue's thread; let it go there.
    queue_.sync([this] { context_.reset(); });
}

engine::ScriptContext& CoreEngine::engineContext() {
    // This check needs no lock, because the context is touched only on the serial queue.
    if (context_) return *context_;
    const std::optional<std::filesystem::path> script =
        resourceBundle_ ? findEngineScript(*resourceBundle_) : std::nullopt;
    if (!script) {
        unavailable(
            "core-engine.js not found in bundle; run `cmake --build build --target corvelane_core_engine_script` "
            "before starting the app.");
    }
    const std::optional<std::string> source = readWholeFile(*script);
    if (!source || !isValidUTF8(*source)) unavailable("core-engine.js is not readable UTF-8.");
    std::unique_ptr<engine::ScriptContext> fresh = engine::ScriptContext::create();
    if (!fresh) unavailable("JSContext creation failed.");
    // The result is not examined here: a script that failed to define the engine shows up in the
    // smoke test that follows.
    fresh->evaluate(*source, kScriptSourceName);
    const engine::ScriptResult smoke = fresh->evaluate(kSmokeTest);
    // The reply is read as the document it is: "ok" must be the envelope's
    // own member and true, however the script's JSON writer spaces it.
    bool passed = false;
    if (smoke.kind == engine::ScriptResult::Kind::text) {
        // With exceptions off, text that is not JSON becomes a discarded value, which is_object()
        // then refuses.
        const nlohmann::json reply = nlohmann::json::parse(smoke.text, nullptr, false);
        // contains() must come before the lookup, since operator[] on a const object requires the
        // key to exist.
        passed = reply.is_object() && reply.contains("ok") && reply["ok"] == true;
    }
    if (!passed) {
        unavailable("core engine smoke test failed: " + fresh->exceptionText().value_or("unknown engine error"));
    }
    // Stored last, so each throw above destroys the fresh context and leaves `context_` null, and
    // the next call starts over.
    context_ = std::move(fresh);
    return *context_;
}

nlohmann::json CoreEngine::evaluate(const std::string& script) {
    // Decoding needs nothing of the context, so the queue is free for the
    // next caller meanwhile.
    return engine::decodeEnvelope(evaluateToText(script));
}

namespace {

// The text of a result, or the failure it stands for.
std::string textOf(engine::ScriptContext& context, engine::ScriptResult result) {
    // Called from within the queue's job, because the failing case reads the exception text from
    // the context before another evaluation can run.
    switch (result.kind) {
        case engine::ScriptResult::Kind::noValue:
            unavailable(context.exceptionText().value_or("engine returned no value"));
        case engine::ScriptResult::Kind::noText:
            unavailable("engine returned non-string result.");
        case engine::ScriptResult::Kind::text:
            break;
    }
    return std::move(result.text);
}

}  // namespace

std::string CoreEngine::evaluateToText(const std::string& script) {
    // Capturing by reference works because sync keeps the caller, and so its arguments, waiting
    // until the job is done.
    return queue_.sync([&] {
        engine::ScriptContext& context = engineContext();
        return textOf(context, context.evaluate(script));
    });
}

std::string CoreEngine::applyToText(const std::string& functionSource, std::initializer_list<std::string_view> texts) {
    return queue_.sync([&] {
        engine::ScriptContext& context = engineContext();
        return textOf(context, context.callFunction(functionSource, texts));
    });
}

// The wrapper's source depends on `function` alone, so repeated calls produce the same text
// whatever the request holds. `function` itself becomes script code, so it must be an engine
// function's name, not data.
std::string CoreEngine::callToText(const std::string& function, const std::string& requestJSON) {
    // One wrapper per engine function, compiled once; the request goes in as
    // a string argument.
    return applyToText("(function (request) { return JSON.stringify(" + function + "(JSON.parse(request))); })",
                       {requestJSON});
}

nlohmann::json CoreEngine::callObject(const std::string& function, const std::string& requestJSON) {
    return engine::decodeEnvelope(callToText(function, requestJSON));
}

nlohmann::json CoreEngine::callDocument(const std::string& functionName, const nlohmann::json& request) {
    // Accepts ASCII names such as "parseNoteBody"; "a.b" and "1x" are refused. The empty name
    // needs its own test, as it has no forbidden character to find.
    const bool plainIdentifier =
        !functionName.empty() &&
        functionName.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$") ==
            std::string::npos &&
        !(functionName[0] >= '0' && functionName[0] <= '9');
    if (!plainIdentifier) {
        throw CoreEngineError(CoreEngineErrorCode::invalidArgument,
                              "engine function name is not an identifier: " + functionName);
    }
    std::string requestJSON;
    // dump() throws on strings that are not valid UTF-8; translating that keeps CoreEngineError
    // the type callers handle.
    try {
        requestJSON = request.dump();
    } catch (const nlohmann::json::exception& error) {
        throw CoreEngineError(CoreEngineErrorCode::invalidArgument, std::string("request encode failed: ") + error.what());
    }
    return callObject("CorvelaneCoreEngine." + functionName, requestJSON);
}

}  // namespace corvelane
