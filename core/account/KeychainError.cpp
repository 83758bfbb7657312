#include "core/account/KeychainError.h"

namespace corvelane {

KeychainError::KeychainError(Case errorCase, std::int32_t code)
    : case_(errorCase), code_(errorCase == Case::status ? code : 0) {
    text_ = caseName(case_);
    if (case_ == Case::status) text_ += "(" + std::to_string(code_) + ")";
}

const char* KeychainError::caseName(Case errorCase) {
    switch (errorCase) {
        case Case::status: return "status";
        case Case::invalidData: return "invalidData";
    }
    return "status";
}

}  // namespace corvelane
