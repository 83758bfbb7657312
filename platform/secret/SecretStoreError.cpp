#include "platform/secret/SecretStore.h"

#include "base/ErrorText.h"

namespace corvelane::platform {

SecretStoreError::SecretStoreError(Case errorCase, std::string detail)
    : std::runtime_error(describeCase(caseName(errorCase), detail)), case_(errorCase), detail_(std::move(detail)) {}

const char* SecretStoreError::caseName(Case errorCase) {
    switch (errorCase) {
        case Case::unavailable: return "unavailable";
        case Case::locked: return "locked";
        case Case::failed: return "failed";
    }
    return "failed";
}

}  // namespace corvelane::platform
