// Reads the reply envelope every engine function returns:
// {"ok": bool, "data": reply, "error": {"code", "message"}}. "ok" must be a
// boolean; "data" and "error" may be missing or null; other keys are ignored.
// A present "data" is the answer whatever "ok" says; without it the error
// (or its absence) becomes a CoreEngineError. Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "core/engine/CoreEngineError.h"
#include "core/engine/DocumentFields.h"

namespace corvelane::engine {

inline constexpr std::string_view kEnvelopeDecodeFailed = "engine envelope decode failed: ";

// The envelope's data (never null), or throws CoreEngineError.
nlohmann::json decodeEnvelope(std::string_view replyText);

// Reads `data` with a document reader; a reader's DocumentDecodeError
// becomes the envelope decode failure.
template <typename Reader>
auto decodeData(const nlohmann::json& data, Reader&& read) -> decltype(read(data, std::string())) {
    try {
        return read(data, std::string("data"));
    } catch (const DocumentDecodeError& error) {
        throw CoreEngineError(CoreEngineErrorCode::parseFailed, std::string(kEnvelopeDecodeFailed) + error.what());
    }
}

}  // namespace corvelane::engine
