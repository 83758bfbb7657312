// The error of the account service client. `http` carries a status the
// service answered without a usable error text, `rejected` the error text it
// gave ("code" before "error"); the other cases carry nothing. Text form:
// http(500), rejected("rate_limited"), invalidCode. A 401 answer is always
// invalidCode. A plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <string>

namespace corvelane {

class AuthV1Error : public CorvelaneError {
public:
    enum class Case { http, rejected, invalidEmail, invalidCode, invalidBaseURL, malformedResponse };

    static AuthV1Error http(int status) { return AuthV1Error(Case::http, status, {}); }
    static AuthV1Error rejected(std::string text) { return AuthV1Error(Case::rejected, 0, std::move(text)); }
    static AuthV1Error invalidEmail() { return AuthV1Error(Case::invalidEmail, 0, {}); }
    static AuthV1Error invalidCode() { return AuthV1Error(Case::invalidCode, 0, {}); }
    static AuthV1Error invalidBaseURL() { return AuthV1Error(Case::invalidBaseURL, 0, {}); }
    static AuthV1Error malformedResponse() { return AuthV1Error(Case::malformedResponse, 0, {}); }

    Case errorCase() const { return case_; }
    // The status of `http`; 0 otherwise.
    int status() const { return status_; }
    // The text of `rejected`; empty otherwise.
    const std::string& text() const { return text_; }
    static const char* caseName(Case errorCase);
    std::string caseName() const override { return caseName(case_); }

    std::string describe() const override { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const AuthV1Error& other) const {
        return case_ == other.case_ && status_ == other.status_ && text_ == other.text_;
    }

private:
    AuthV1Error(Case errorCase, int status, std::string text);

    Case case_;
    int status_;
    std::string text_;
    std::string description_;
};

}  // namespace corvelane
