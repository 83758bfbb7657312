/*
 * Composes the text once, in the constructor, so that what() can return a pointer that stays valid
 * as long as the error object does.
 */
#include "app/sources/calendar/EventKitSourceError.h"

#include "base/ErrorText.h"

namespace corvelane {

EventKitSourceError::EventKitSourceError(Case errorCase, AppleSourceKind kind, std::string message)
    : case_(errorCase), kind_(kind), message_(std::move(message)) {
    if (case_ == Case::provider) {
        text_ = describeCase(caseName(case_), message_);
    } else {
        text_ = std::string(caseName(case_)) + "(Corvelane.AppleSourceKind." + toRawValue(kind_) + ")";
    }
}

const char* EventKitSourceError::caseName(Case errorCase) {
    switch (errorCase) {
        case Case::accessDenied: return "accessDenied";
        case Case::unavailable: return "unavailable";
        case Case::provider: return "provider";
    }
    // Reached just for a value outside the enumeration, since the switch returns for each named
    // case.
    return "provider";
}

}  // namespace corvelane
