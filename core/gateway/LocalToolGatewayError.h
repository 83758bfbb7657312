// The one error enumeration of the local tool gateway. Every check of the
// gateway (the switches, the credential, the scopes, the guardrails, the
// targets, the operation states) fails with a case of it; the HTTP server
// turns the case into a status and a code, and the four cases with a message
// carry the exact text that the client is shown. `sqlite` is the gateway's
// own internal failure (token generation, timestamp arithmetic); its text is
// never sent to a client.
//
// Text form (describe(), also what()): the case name, then its values in
// parentheses, e.g. invalidDatetime("start_at cannot be ..."),
// payloadTooLarge("title exceeds ...", isBodySize: false), or the bare name.
// Plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <string>

namespace corvelane {

class LocalToolGatewayError : public CorvelaneError {
public:
    enum class Case {
        payloadTooLarge,
        dangerousContent,
        invalidDatetime,
        dateOutOfRange,
        sqlite,
        gatewayDisabled,
        transportDisabled,
        unauthorized,
        forbiddenScope,
        readOnlySource,
        eventCannotChangeStatus,
        invalidPayload,
        duplicateRequest,
        notFound,
        operationExpired,
        replaceNotConfirmed,
    };

    // The message is kept only for the cases that carry one, and
    // `isBodySize` only for payloadTooLarge.
    explicit LocalToolGatewayError(Case errorCase, std::string message = {}, bool isBodySize = false);

    static LocalToolGatewayError payloadTooLarge(std::string message, bool isBodySize) {
        return LocalToolGatewayError(Case::payloadTooLarge, std::move(message), isBodySize);
    }
    static LocalToolGatewayError dangerousContent(std::string message) {
        return LocalToolGatewayError(Case::dangerousContent, std::move(message));
    }
    static LocalToolGatewayError invalidDatetime(std::string message) {
        return LocalToolGatewayError(Case::invalidDatetime, std::move(message));
    }
    static LocalToolGatewayError dateOutOfRange(std::string message) {
        return LocalToolGatewayError(Case::dateOutOfRange, std::move(message));
    }
    static LocalToolGatewayError sqlite(std::string message) {
        return LocalToolGatewayError(Case::sqlite, std::move(message));
    }
    static LocalToolGatewayError gatewayDisabled() { return LocalToolGatewayError(Case::gatewayDisabled); }
    static LocalToolGatewayError transportDisabled() { return LocalToolGatewayError(Case::transportDisabled); }
    static LocalToolGatewayError unauthorized() { return LocalToolGatewayError(Case::unauthorized); }
    static LocalToolGatewayError forbiddenScope() { return LocalToolGatewayError(Case::forbiddenScope); }
    static LocalToolGatewayError readOnlySource() { return LocalToolGatewayError(Case::readOnlySource); }
    static LocalToolGatewayError eventCannotChangeStatus() {
        return LocalToolGatewayError(Case::eventCannotChangeStatus);
    }
    static LocalToolGatewayError invalidPayload() { return LocalToolGatewayError(Case::invalidPayload); }
    static LocalToolGatewayError duplicateRequest() { return LocalToolGatewayError(Case::duplicateRequest); }
    static LocalToolGatewayError notFound() { return LocalToolGatewayError(Case::notFound); }
    static LocalToolGatewayError operationExpired() { return LocalToolGatewayError(Case::operationExpired); }
    static LocalToolGatewayError replaceNotConfirmed() {
        return LocalToolGatewayError(Case::replaceNotConfirmed);
    }

    Case errorCase() const { return case_; }
    // The exact text of the four client-facing cases, the internal text of
    // `sqlite`; empty for the other cases.
    const std::string& message() const { return message_; }
    bool isBodySize() const { return isBodySize_; }
    static bool hasMessage(Case errorCase);
    static const char* caseName(Case errorCase);

    std::string caseName() const override { return caseName(case_); }

    std::string describe() const override { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const LocalToolGatewayError& other) const {
        return case_ == other.case_ && message_ == other.message_ && isBodySize_ == other.isBodySize_;
    }

private:
    Case case_;
    std::string message_;
    bool isBodySize_;
    std::string text_;
};

}  // namespace corvelane
