// The typed engine operations: each builds its request, calls its script
// function through the bridge and reads the reply's data as its document.
#include <utility>

#include "core/engine/CoreEngine.h"
#include "core/engine/EngineEnvelope.h"
#include "core/base/Text.h"
#include "core/engine/NoteBodyEnvelopeReader.h"

namespace corvelane {

namespace {

// Requests are encoded on the caller's thread before anything is queued, so
// a request that cannot be written never touches the engine.
std::string encodeRequest(const nlohmann::ordered_json& request) {
    try {
        return request.dump();
    } catch (const nlohmann::json::exception& error) {
        throw CoreEngineError(CoreEngineErrorCode::invalidArgument, std::string("request encode failed: ") + error.what());
    }
}

std::vector<std::string> readTexts(const nlohmann::json& data) {
    return engine::decodeData(data, [](const nlohmann::json& value, const std::string& path) {
        return engine::readTextList(value, path);
    });
}

}  // namespace

EngineNoteBody CoreEngine::parseNoteBody(const std::string& markdown, const std::string& today) {
    // The body goes in as a plain string argument, not inside a request
    // text: a long note would otherwise be escaped here and parsed again by
    // the script. Ill-formed bytes read as U+FFFD, as typed text does for
    // task drafts, rather than failing the whole body.
    static const std::string function =
        "(function (markdown, today) {"
        " return JSON.stringify(CorvelaneCoreEngine.parseNoteBody({ markdown: markdown, today: today })); })";
    // Large bodies answer with large documents: read them straight into
    // the records rather than through a generic tree.
    return engine::readNoteBodyEnvelope(applyToText(function, {markdown, today}));
}

std::string CoreEngine::canonicalEventLine(const NoteEventDraft& draft, const std::string& indent) {
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["title"] = draft.title;
    request["startAt"] = draft.startAt;
    engine::putOptional(request, "dueAt", draft.dueAt);
    engine::putOptional(request, "reminderOffsetMinutes", draft.reminderOffsetMinutes);
    engine::putOptional(request, "recurrence", draft.recurrence);
    engine::putOptional(request, "layer", draft.layer);
    engine::putOptional(request, "tags", draft.tags);
    request["indent"] = indent;
    const nlohmann::json data = callObject("CorvelaneCoreEngine.canonicalEventLine", encodeRequest(request));
    return engine::decodeData(data, [](const nlohmann::json& value, const std::string& path) {
        return engine::readText(value, path);
    });
}

std::vector<std::string> CoreEngine::expandRecurrence(const std::string& rule, const std::string& startKey,
                                                      const std::string& fromKey, const std::string& toKey) {
    nlohmann::ordered_json request = nlohmann::ordered_json::object();
    request["rule"] = rule;
    request["startKey"] = startKey;
    request["fromKey"] = fromKey;
    request["toKey"] = toKey;
    return readTexts(callObject("CorvelaneCoreEngine.expandRecurrence", encodeRequest(request)));
}

InlineTaskDraft CoreEngine::parseTaskDraft(const std::string& text, const std::string& today) {
    // The typed text goes in as a plain string argument, not as a document.
    static const std::string function =
        "(function (text, today) { return JSON.stringify(CorvelaneCoreEngine.parseTaskDraft(text, today)); })";
    const nlohmann::json data = engine::decodeEnvelope(applyToText(function, {text, today}));
    return engine::decodeData(data, [](const nlohmann::json& value, const std::string& path) {
        return InlineTaskDraft::fromJSON(value, path);
    });
}

std::vector<std::string> CoreEngine::sortTasksManualOrder(const std::string& requestJSON) {
    return readTexts(callObject("CorvelaneCoreEngine.sortTasksManualOrder", requestJSON));
}

}  // namespace corvelane
