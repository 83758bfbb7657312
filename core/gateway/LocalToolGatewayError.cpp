/*
 * Builds the text of a gateway error once, when it is constructed, so that describe() and what()
 * only hand out a stored string. The constructor first drops the values its case does not carry
 * and then formats what remains. hasMessage decides which cases keep a message, and caseName
 * supplies the leading word.
 */
#include "core/gateway/LocalToolGatewayError.h"

#include "base/ErrorText.h"

namespace corvelane {

// Dropping unused values also keeps equality simple: notFound built with a stray message "x" has
// an empty message, the text "notFound", and equals a plain notFound.
LocalToolGatewayError::LocalToolGatewayError(Case errorCase, std::string message, bool isBodySize)
    : case_(errorCase),
      message_(hasMessage(errorCase) ? std::move(message) : std::string()),
      isBodySize_(errorCase == Case::payloadTooLarge && isBodySize) {
    if (case_ == Case::payloadTooLarge) {
        text_ = std::string(caseName(case_)) + "(" + quotedErrorValue(message_) +
                ", isBodySize: " + (isBodySize_ ? "true" : "false") + ")";
    } else if (hasMessage(case_)) {
        text_ = describeCase(caseName(case_), message_);
    } else {
        text_ = caseName(case_);
    }
}

// A new case that carries a message must be listed here, or the constructor discards its text.
bool LocalToolGatewayError::hasMessage(Case errorCase) {
    switch (errorCase) {
        case Case::payloadTooLarge:
        case Case::dangerousContent:
        case Case::invalidDatetime:
        case Case::dateOutOfRange:
        case Case::sqlite:
            return true;
        default:
            return false;
    }
}

const char* LocalToolGatewayError::caseName(Case errorCase) {
    switch (errorCase) {
        case Case::payloadTooLarge: return "payloadTooLarge";
        case Case::dangerousContent: return "dangerousContent";
        case Case::invalidDatetime: return "invalidDatetime";
        case Case::dateOutOfRange: return "dateOutOfRange";
        case Case::sqlite: return "sqlite";
        case Case::gatewayDisabled: return "gatewayDisabled";
        case Case::transportDisabled: return "transportDisabled";
        case Case::unauthorized: return "unauthorized";
        case Case::forbiddenScope: return "forbiddenScope";
        case Case::readOnlySource: return "readOnlySource";
        case Case::eventCannotChangeStatus: return "eventCannotChangeStatus";
        case Case::invalidPayload: return "invalidPayload";
        case Case::duplicateRequest: return "duplicateRequest";
        case Case::notFound: return "notFound";
        case Case::operationExpired: return "operationExpired";
        case Case::replaceNotConfirmed: return "replaceNotConfirmed";
    }
    // Reached only by a value outside the enumeration.
    return "sqlite";
}

}  // namespace corvelane
