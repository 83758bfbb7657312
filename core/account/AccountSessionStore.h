// Where the signed-in session is kept between runs. Three synchronous
// operations, each of which may throw the implementation's error
// (KeychainError for the secret-store one); nothing stored is not an error.
// Implementations say which threads may call them.
#pragma once

#include "core/account/AccountSession.h"

#include <optional>

namespace corvelane {

class AccountSessionStore {
public:
    virtual ~AccountSessionStore() = default;
    // The stored session, or none.
    virtual std::optional<AccountSession> load() = 0;
    // Stores `session` in place of any earlier one.
    virtual void save(const AccountSession& session) = 0;
    // Removes the stored session, if any.
    virtual void clear() = 0;
};

}  // namespace corvelane
