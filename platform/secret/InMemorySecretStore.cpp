/*
 * Keeps secrets in a map keyed by service and account, under one mutex held for the whole of each
 * public call. Lookup, store and remove check for an injected failure first, so a failing call
 * changes neither the items nor the write count. The set-up and inspection methods skip that
 * check.
 */
#include "platform/secret/InMemorySecretStore.h"

namespace corvelane::platform {

// Callers must already hold lock_, which is not recursive, so this must not lock it again.
void InMemorySecretStore::throwInjected(Operation operation) const {
    auto found = failures_.find(operation);
    if (found != failures_.end()) throw found->second;
}

std::optional<std::string> InMemorySecretStore::lookup(const SecretKey& key) {
    std::lock_guard guard(lock_);
    throwInjected(Operation::lookup);
    auto found = items_.find({key.service, key.account});
    if (found == items_.end()) return std::nullopt;
    return found->second.secret;
}

void InMemorySecretStore::store(const SecretKey& key, const std::string& label, const std::string& secret) {
    std::lock_guard guard(lock_);
    throwInjected(Operation::store);
    items_[{key.service, key.account}] = Item{label, secret};
    ++writes_;
}

void InMemorySecretStore::remove(const SecretKey& key) {
    std::lock_guard guard(lock_);
    throwInjected(Operation::remove);
    items_.erase({key.service, key.account});
    // Counts even when no item matched: removing an absent key twice adds 2.
    ++writes_;
}

void InMemorySecretStore::failWith(Operation operation, std::optional<SecretStoreError> error) {
    std::lock_guard guard(lock_);
    // emplace would keep an existing entry, so the old error has to go first.
    failures_.erase(operation);
    if (error) failures_.emplace(operation, std::move(*error));
}

std::size_t InMemorySecretStore::itemCount() const {
    std::lock_guard guard(lock_);
    return items_.size();
}

std::optional<InMemorySecretStore::Item> InMemorySecretStore::item(const SecretKey& key) const {
    std::lock_guard guard(lock_);
    auto found = items_.find({key.service, key.account});
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

void InMemorySecretStore::put(const SecretKey& key, Item item) {
    std::lock_guard guard(lock_);
    items_[{key.service, key.account}] = std::move(item);
}

int InMemorySecretStore::writes() const {
    std::lock_guard guard(lock_);
    return writes_;
}

}  // namespace corvelane::platform
