// The one error of the core-engine bridge: a code saying which kind of
// failure happened and the message that tells the cause. Every engine
// operation either returns its decoded reply or throws this; callers show
// `message` (also the text of what() and describe()).
// Plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

enum class CoreEngineErrorCode {
    engineUnavailable,  // "engine_unavailable"
    invalidArgument,    // "invalid_argument"
    parseFailed,        // "parse_failed"
};

std::string_view toRawValue(CoreEngineErrorCode code);
// An unknown text gives no code.
std::optional<CoreEngineErrorCode> coreEngineErrorCodeFromRawValue(std::string_view raw);

class CoreEngineError : public CorvelaneError {
public:
    CoreEngineError(CoreEngineErrorCode code, std::string message);

    CoreEngineErrorCode code() const { return code_; }
    const std::string& message() const { return message_; }
    // The error's one-line text: its message, which already names the cause.
    std::string describe() const override { return message_; }
    // The code's case: "engineUnavailable", "invalidArgument", "parseFailed".
    std::string caseName() const override;
    const char* what() const noexcept override { return message_.c_str(); }

    bool operator==(const CoreEngineError& other) const {
        return code_ == other.code_ && message_ == other.message_;
    }

private:
    CoreEngineErrorCode code_;
    std::string message_;
};

}  // namespace corvelane
