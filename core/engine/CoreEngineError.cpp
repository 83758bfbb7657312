/*
 * Spells each error code in two ways, a snake_case raw value and a camelCase case name, and reads
 * the raw value back.
 */
#include "core/engine/CoreEngineError.h"

#include <utility>

namespace corvelane {

std::string_view toRawValue(CoreEngineErrorCode code) {
    switch (code) {
        case CoreEngineErrorCode::engineUnavailable: return "engine_unavailable";
        case CoreEngineErrorCode::invalidArgument: return "invalid_argument";
        case CoreEngineErrorCode::parseFailed: return "parse_failed";
    }
    // Reached only by a value outside the enumerators, which is then reported as a parse failure.
    return "parse_failed";
}

// The match is exact and takes raw values only: "parse_failed" gives a code, while the case name
// "parseFailed" gives none.
std::optional<CoreEngineErrorCode> coreEngineErrorCodeFromRawValue(std::string_view raw) {
    if (raw == "engine_unavailable") return CoreEngineErrorCode::engineUnavailable;
    if (raw == "invalid_argument") return CoreEngineErrorCode::invalidArgument;
    if (raw == "parse_failed") return CoreEngineErrorCode::parseFailed;
    return std::nullopt;
}

CoreEngineError::CoreEngineError(CoreEngineErrorCode code, std::string message)
    : code_(code), message_(std::move(message)) {}

std::string CoreEngineError::caseName() const {
    switch (code_) {
        case CoreEngineErrorCode::engineUnavailable: return "engineUnavailable";
        case CoreEngineErrorCode::invalidArgument: return "invalidArgument";
        case CoreEngineErrorCode::parseFailed: return "parseFailed";
    }
    return "parseFailed";
}

}  // namespace corvelane
