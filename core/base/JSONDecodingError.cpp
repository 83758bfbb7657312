/*
 * Builds the error's text once, at construction, so describe and what only hand out a stored
 * string.
 */
#include "core/base/JSONDecodingError.h"

#include "base/ErrorText.h"

namespace corvelane {

// text_ is declared after payload_ and so initialised after it; it reads the member because the
// parameter has been moved from.
JSONDecodingError::JSONDecodingError(Case errorCase, std::string payload)
    : case_(errorCase), payload_(std::move(payload)), text_(describeCase(caseName(errorCase), payload_)) {}

const char* JSONDecodingError::caseName(Case errorCase) {
    switch (errorCase) {
        case Case::typeMismatch: return "typeMismatch";
        case Case::valueNotFound: return "valueNotFound";
        case Case::keyNotFound: return "keyNotFound";
        case Case::dataCorrupted: return "dataCorrupted";
        case Case::nestingTooDeep: return "nestingTooDeep";
    }
    return "dataCorrupted";
}

}  // namespace corvelane
