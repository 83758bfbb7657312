// The bridge to the core-engine script ("core-engine.js"), which does the
// parsing of note bodies, task drafts, event lines and recurrences, manual
// ordering and print pagination. One object owns one JavaScriptCore context
// and a serial queue; every evaluation runs on that queue, one at a time, in
// arrival order, while the caller waits. Requests and replies cross into the
// script only as JSON text; each operation returns the envelope's decoded
// data or throws CoreEngineError.
//
// The context is created on first use from the script in the resource
// bundle and kept once it passes a smoke test (parsing an empty note body);
// it is never replaced. A failed creation is not remembered: the next call
// tries again from the start and reports its own cause.
//
// Thread safety: every public member may be called from any thread except
// the engine's own queue (the call would wait for itself; it throws
// std::logic_error instead).
//
// There is no process-wide engine: each program's root makes one and lends
// it to whatever reads note bodies, drafts or print pages; it must outlive
// every borrower. Destruction waits for the calls still queued.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/engine/CoreEngineError.h"
#include "core/engine/EngineNoteBody.h"
#include "core/engine/InlineTaskDraft.h"
#include "core/engine/NoteEventDraft.h"
#include "core/engine/print/EnginePrintPage.h"
#include "platform/SerialQueue.h"

namespace corvelane {

namespace engine {
class ScriptContext;
}

class CoreEngine {
public:
    // An engine over the given resource bundle folder; none means the bundle
    // was not found, so every call fails with engine_unavailable. No warm-up.
    explicit CoreEngine(std::optional<std::filesystem::path> resourceBundle);
    ~CoreEngine();
    CoreEngine(const CoreEngine&) = delete;
    CoreEngine& operator=(const CoreEngine&) = delete;

    EngineNoteBody parseNoteBody(const std::string& markdown, const std::string& today);
    // The note line for `draft`; `indent` is the indent of the line it replaces.
    std::string canonicalEventLine(const NoteEventDraft& draft, const std::string& indent);
    std::vector<std::string> expandRecurrence(const std::string& rule, const std::string& startKey,
                                              const std::string& fromKey, const std::string& toKey);
    // The engine's draft as it answered; callers act on InlineTaskDraft::fromEngine of it.
    InlineTaskDraft parseTaskDraft(const std::string& text, const std::string& today);
    std::vector<std::string> sortTasksManualOrder(const std::string& requestJSON);
    // The sheets for a print request text (see print/PrintRequest.h), in print order.
    std::vector<EnginePrintPage> printPages(const std::string& requestJSON);

    // Calls CorvelaneCoreEngine.<functionName> with `request` and returns the
    // reply's data as JSON. `functionName` must be a plain identifier.
    nlohmann::json callDocument(const std::string& functionName, const nlohmann::json& request);

    // Calls the engine function named `function` ("CorvelaneCoreEngine.x")
    // with the given JSON request text, which reaches it as a parsed object.
    // The request travels as a string value, never as part of the script
    // text: the script engine keeps every distinct script it has compiled,
    // so splicing requests into scripts would grow memory with every call.
    nlohmann::json callObject(const std::string& function, const std::string& requestJSON);

    // Evaluates script text that yields an envelope's JSON text and returns
    // its data. Only for the operations above and their tests.
    nlohmann::json evaluate(const std::string& script);

private:
    // The envelope text an evaluation answers with; every failure before
    // decoding is thrown here.
    std::string evaluateToText(const std::string& script);
    // The same for the function `functionSource` evaluates to, applied to
    // string arguments; each distinct source is compiled once.
    std::string applyToText(const std::string& functionSource, std::initializer_list<std::string_view> texts);

    // The envelope text of `function` applied to the parsed request.
    std::string callToText(const std::string& function, const std::string& requestJSON);

    // The context, created first when absent. Runs only on queue_.
    engine::ScriptContext& engineContext();

    std::optional<std::filesystem::path> resourceBundle_;
    std::unique_ptr<engine::ScriptContext> context_;  // touched only on queue_
    SerialQueue queue_;                               // declared last: stops before the context goes
};

}  // namespace corvelane
