/*
 * Parses the reply text, checks its shape, then picks the data or the error to answer with. Parser
 * and shape failures both leave as CoreEngineError with parseFailed, so callers need not catch the
 * library's own exceptions.
 */
#include "core/engine/EngineEnvelope.h"

namespace corvelane::engine {

namespace {

[[noreturn]] void decodeFailed(const std::string& why) {
    throw CoreEngineError(CoreEngineErrorCode::parseFailed, std::string(kEnvelopeDecodeFailed) + why);
}

}  // namespace

nlohmann::json decodeEnvelope(std::string_view replyText) {
    nlohmann::json envelope;
    try {
        envelope = nlohmann::json::parse(replyText);
    } catch (const nlohmann::json::exception& error) {
        decodeFailed(error.what());
    }
    std::string code;
    std::string message;
    bool hasError = false;
    try {
        requireObject(envelope, "");
        requireBool(envelope, "ok", "");  // its value is not consulted, but it must be there
        // Checked before data is looked at, so a malformed error fails the reply even when data is
        // present.
        if (const Json* error = optionalMember(envelope, "error")) {
            requireObject(*error, "error");
            code = requireText(*error, "code", "error");
            message = requireText(*error, "message", "error");
            hasError = true;
        }
    } catch (const DocumentDecodeError& error) {
        decodeFailed(error.what());
    }
    if (const auto data = envelope.find("data"); data != envelope.end() && !data->is_null()) {
        // The envelope is local, so its data can be moved out instead of copying a large tree.
        return std::move(*data);
    }
    if (hasError) {
        // An unrecognised code falls back to parseFailed, but the script's message is kept.
        throw CoreEngineError(coreEngineErrorCodeFromRawValue(code).value_or(CoreEngineErrorCode::parseFailed),
                              std::move(message));
    }
    throw CoreEngineError(CoreEngineErrorCode::parseFailed, "engine returned ok=false without error detail");
}

}  // namespace corvelane::engine
