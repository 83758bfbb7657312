#include "core/account/AuthV1Error.h"

#include "base/ErrorText.h"

namespace corvelane {

AuthV1Error::AuthV1Error(Case errorCase, int status, std::string text)
    : case_(errorCase), status_(status), text_(std::move(text)) {
    switch (case_) {
        case Case::http: description_ = "http(" + std::to_string(status_) + ")"; break;
        case Case::rejected: description_ = describeCase(caseName(case_), text_); break;
        default: description_ = caseName(case_);
    }
}

const char* AuthV1Error::caseName(Case errorCase) {
    switch (errorCase) {
        case Case::http: return "http";
        case Case::rejected: return "rejected";
        case Case::invalidEmail: return "invalidEmail";
        case Case::invalidCode: return "invalidCode";
        case Case::invalidBaseURL: return "invalidBaseURL";
        case Case::malformedResponse: return "malformedResponse";
    }
    return "malformedResponse";
}

}  // namespace corvelane
