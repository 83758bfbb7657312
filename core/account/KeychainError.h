// The error of the secret-store-backed session store. `status` carries the
// status code of the failed call, in the codes the rest of the system knows
// (see the constants); `invalidData` means the stored item exists but does
// not read as a session. Text form: status(-25308), invalidData.
// A plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <cstdint>
#include <string>

namespace corvelane {

class KeychainError : public CorvelaneError {
public:
    enum class Case { status, invalidData };

    // No item under the session's attributes.
    static constexpr std::int32_t kItemNotFound = -25300;
    // No secret service reachable: no session bus, no provider, a time-out.
    static constexpr std::int32_t kNotAvailable = -25291;
    // The item or its collection is locked and would need a prompt.
    static constexpr std::int32_t kLocked = -25308;
    // Any other refusal of the secret service.
    static constexpr std::int32_t kInternalComponent = -26276;

    static KeychainError status(std::int32_t code) { return KeychainError(Case::status, code); }
    static KeychainError invalidData() { return KeychainError(Case::invalidData, 0); }

    Case errorCase() const { return case_; }
    // The status code; 0 for invalidData.
    std::int32_t code() const { return code_; }
    static const char* caseName(Case errorCase);
    std::string caseName() const override { return caseName(case_); }

    std::string describe() const override { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const KeychainError& other) const { return case_ == other.case_ && code_ == other.code_; }

private:
    KeychainError(Case errorCase, std::int32_t code);

    Case case_;
    std::int32_t code_;
    std::string text_;
};

}  // namespace corvelane
