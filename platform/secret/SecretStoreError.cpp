/*
 * Composes the error text once, at construction, so that what() can return a pointer into a stored
 * string.
 */
#include "platform/secret/SecretStore.h"

#include "base/ErrorText.h"

namespace corvelane::platform {

// text_ reads detail_, declared before it, since `detail` has been moved from by then.
SecretStoreError::SecretStoreError(Case errorCase, std::string detail)
    : case_(errorCase), detail_(std::move(detail)), text_(describeCase(caseName(case_), detail_)) {}

const char* SecretStoreError::caseName(Case errorCase) {
    switch (errorCase) {
        case Case::unavailable: return "unavailable";
        case Case::locked: return "locked";
        case Case::failed: return "failed";
    }
    return "failed";
}

}  // namespace corvelane::platform
