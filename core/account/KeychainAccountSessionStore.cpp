#include "core/account/KeychainAccountSessionStore.h"

#include "core/account/KeychainError.h"
#include "core/base/JSONDecodingError.h"
#include "platform/secret/LibsecretStore.h"

#include <atomic>
#include <cstdio>

namespace corvelane {

namespace {

using platform::SecretStoreError;

std::shared_ptr<platform::SecretStore> desktopSecretStore() {
    static const auto store = std::make_shared<platform::LibsecretStore>(KeychainAccountSessionStore::kSchemaName);
    return store;
}

std::int32_t statusOf(const SecretStoreError& error) {
    switch (error.errorCase()) {
        case SecretStoreError::Case::unavailable: return KeychainError::kNotAvailable;
        case SecretStoreError::Case::locked: return KeychainError::kLocked;
        case SecretStoreError::Case::failed: return KeychainError::kInternalComponent;
    }
    return KeychainError::kInternalComponent;
}

}  // namespace

KeychainAccountSessionStore::KeychainAccountSessionStore(std::string service)
    : KeychainAccountSessionStore(std::move(service), desktopSecretStore()) {}

KeychainAccountSessionStore::KeychainAccountSessionStore(std::string service,
                                                         std::shared_ptr<platform::SecretStore> secrets)
    : service_(std::move(service)), secrets_(std::move(secrets)) {}

std::optional<AccountSession> KeychainAccountSessionStore::load() {
    std::optional<std::string> keyedForm;
    try {
        keyedForm = secrets_->lookup({service_, kAccount});
    } catch (const SecretStoreError& error) {
        if (error.errorCase() == SecretStoreError::Case::unavailable) {
            // Told once per process: the session is looked up again at every
            // activation and sync, and the cause does not change in between.
            // The detail names the cause only (bus, provider, time-out).
            static std::atomic<bool> told{false};
            if (!told.exchange(true)) {
                std::fprintf(stderr, "corvelane: no account session loaded, the secret service is unreachable: %s\n",
                             error.detail().c_str());
            }
            return std::nullopt;
        }
        throw KeychainError::status(statusOf(error));
    }
    if (!keyedForm) return std::nullopt;
    try {
        return AccountSession::fromKeyedFormText(*keyedForm);
    } catch (const JSONDecodingError&) {
        // The reader's message could quote the item; it is dropped.
        throw KeychainError::invalidData();
    }
}

void KeychainAccountSessionStore::save(const AccountSession& session) {
    const std::string keyedForm = session.keyedFormText();
    try {
        secrets_->store({service_, kAccount}, "Corvelane account session", keyedForm);
    } catch (const SecretStoreError& error) {
        throw KeychainError::status(statusOf(error));
    }
}

void KeychainAccountSessionStore::clear() {
    try {
        secrets_->remove({service_, kAccount});
    } catch (const SecretStoreError& error) {
        // Unreachable is a failure here too: a delete that was not made is
        // never reported done.
        throw KeychainError::status(statusOf(error));
    }
}

}  // namespace corvelane
