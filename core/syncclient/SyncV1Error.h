// The error of talking to the account service's sync endpoints: a status
// outside 2xx (with the body as text), an answer in another protocol
// version, a base URL that cannot be used, an answer that is not the
// expected record, or a pulled page naming another workspace (raised by the
// coordinator). Transport failures are not folded in: they stay the
// session's URLSessionError. Text form: http(429, "slow down"),
// unsupportedProtocol(2), invalidBaseURL.
//
// A plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <cstdint>
#include <string>

namespace corvelane {

class SyncV1Error : public CorvelaneError {
public:
    enum class Case { http, unsupportedProtocol, invalidBaseURL, malformedResponse, workspaceMismatch };

    static SyncV1Error http(long statusCode, std::string body) { return {Case::http, statusCode, std::move(body)}; }
    static SyncV1Error unsupportedProtocol(std::int64_t version) { return {Case::unsupportedProtocol, version, {}}; }
    static SyncV1Error invalidBaseURL() { return {Case::invalidBaseURL, 0, {}}; }
    static SyncV1Error malformedResponse() { return {Case::malformedResponse, 0, {}}; }
    static SyncV1Error workspaceMismatch() { return {Case::workspaceMismatch, 0, {}}; }

    Case errorCase() const { return case_; }
    // The status of `http`, the version of `unsupportedProtocol`, else 0.
    std::int64_t code() const { return code_; }
    // The body of `http`, else empty.
    const std::string& body() const { return body_; }
    static const char* caseName(Case errorCase);
    std::string caseName() const override { return caseName(case_); }

    std::string describe() const override { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const SyncV1Error& other) const {
        return case_ == other.case_ && code_ == other.code_ && body_ == other.body_;
    }

private:
    SyncV1Error(Case errorCase, std::int64_t code, std::string body);

    Case case_;
    std::int64_t code_;
    std::string body_;
    std::string text_;
};

}  // namespace corvelane
