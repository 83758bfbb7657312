// The seam to the desktop's secret store: one secret per (service, account)
// pair, looked up, stored in place of the earlier one, or removed. The real
// store is the Secret Service over D-Bus (LibsecretStore); tests use
// InMemorySecretStore. Callers never see a D-Bus or GLib type.
//
// Failures come in the three kinds a caller has to tell apart: no secret
// service could be reached (no session bus, no provider, a call that timed
// out), the item or collection is locked, or the service refused for another
// reason. Nothing found is not a failure.
//
// Secrets are bytes and are never logged; the error details name only causes.
// Implementations may be used from any thread at once.
#pragma once

#include "base/CorvelaneError.h"

#include <optional>
#include <string>

namespace corvelane::platform {

struct SecretKey {
    std::string service;
    std::string account;
    bool operator==(const SecretKey&) const = default;
};

class SecretStoreError : public CorvelaneError {
public:
    enum class Case { unavailable, locked, failed };

    SecretStoreError(Case errorCase, std::string detail);

    Case errorCase() const { return case_; }
    // The cause as the secret service gave it, for a log line.
    const std::string& detail() const { return detail_; }
    static const char* caseName(Case errorCase);
    std::string caseName() const override { return caseName(case_); }
    std::string describe() const override { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const SecretStoreError& other) const {
        return case_ == other.case_ && detail_ == other.detail_;
    }

private:
    Case case_;
    std::string detail_;
    std::string text_;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret of the item under `key`, or none when there is no such item.
    virtual std::optional<std::string> lookup(const SecretKey& key) = 0;
    // Creates the item under `key`, or replaces the secret and label of the
    // one already there, so there is never more than one.
    virtual void store(const SecretKey& key, const std::string& label, const std::string& secret) = 0;
    // Deletes the item under `key`; no such item is not an error.
    virtual void remove(const SecretKey& key) = 0;
};

}  // namespace corvelane::platform
