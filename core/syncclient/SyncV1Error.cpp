/*
 * Composes the error's text once, at construction, so what() can return a pointer that stays valid
 * as long as the error is unchanged and needs no allocation.
 */
#include "core/syncclient/SyncV1Error.h"

#include "base/ErrorText.h"

namespace corvelane {

SyncV1Error::SyncV1Error(Case errorCase, std::int64_t code, std::string body)
    : case_(errorCase), code_(code), body_(std::move(body)) {
    text_ = caseName(case_);
    if (case_ == Case::http) {
        text_ += "(" + std::to_string(code_) + ", " + quotedErrorValue(body_) + ")";
    } else if (case_ == Case::unsupportedProtocol) {
        text_ += "(" + std::to_string(code_) + ")";
    }
}

const char* SyncV1Error::caseName(Case errorCase) {
    switch (errorCase) {
        case Case::http: return "http";
        case Case::unsupportedProtocol: return "unsupportedProtocol";
        case Case::invalidBaseURL: return "invalidBaseURL";
        case Case::malformedResponse: return "malformedResponse";
        case Case::workspaceMismatch: return "workspaceMismatch";
    }
    // Reached just for a value outside the enumerators; without a default label, compilers can
    // warn about a new case that lacks a name.
    return "malformedResponse";
}

}  // namespace corvelane
