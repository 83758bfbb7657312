/*
 * Builds the error's text once, at construction, so that what() can hand out a pointer that stays
 * valid as long as the unmodified error object does.
 */
#include "core/store/LegacyImportError.h"

#include "base/ErrorText.h"

namespace corvelane {

LegacyImportError::LegacyImportError(Case errorCase, std::string payload)
    : case_(errorCase), payload_(errorCase == Case::unreadableSource ? std::string() : std::move(payload)) {
    text_ = case_ == Case::unreadableSource ? std::string(caseName(case_)) : describeCase(caseName(case_), payload_);
}

const char* LegacyImportError::caseName(Case errorCase) {
    switch (errorCase) {
        case Case::unsupportedSchema: return "unsupportedSchema";
        case Case::malformedRow: return "malformedRow";
        case Case::unreadableSource: return "unreadableSource";
    }
    // Reached only by a value outside the enumeration, since each named case returns above.
    return "unreadableSource";
}

}  // namespace corvelane
