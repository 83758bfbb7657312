// A session store that keeps its session only for the life of the object:
// used when the database comes from the environment (a test or a scripted
// run must never read or overwrite the user's real session) and by the model
// that only shows a start-up failure. Starts with the value it is given.
// Never fails. Any thread: each operation holds the lock for the whole read
// or write of the value and calls nothing while holding it.
#pragma once

#include "core/account/AccountSessionStore.h"

#include <mutex>
#include <optional>

namespace corvelane {

class InMemoryAccountSessionStore final : public AccountSessionStore {
public:
    explicit InMemoryAccountSessionStore(std::optional<AccountSession> value = std::nullopt)
        : value_(std::move(value)) {}

    std::optional<AccountSession> load() override {
        std::lock_guard guard(lock_);
        return value_;
    }
    void save(const AccountSession& session) override {
        std::lock_guard guard(lock_);
        value_ = session;
    }
    void clear() override {
        std::lock_guard guard(lock_);
        value_.reset();
    }

private:
    std::mutex lock_;
    std::optional<AccountSession> value_;
};

}  // namespace corvelane
