// A secret store held in memory, for tests of the code above the seam. It
// keeps items by key exactly as the real store does (storing again replaces),
// and can be told to fail the next calls of one operation with a given error,
// or to hold a locked item, so every failure path can be driven without a
// keyring. Safe to use from any thread.
#pragma once

#include "platform/secret/SecretStore.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace corvelane::platform {

class InMemorySecretStore final : public SecretStore {
public:
    enum class Operation { lookup, store, remove };

    std::optional<std::string> lookup(const SecretKey& key) override;
    void store(const SecretKey& key, const std::string& label, const std::string& secret) override;
    void remove(const SecretKey& key) override;

    // Every later call of `operation` throws `error` until cleared.
    void failWith(Operation operation, std::optional<SecretStoreError> error);

    // Direct access for the tests' own checks and set-up.
    struct Item {
        std::string label;
        std::string secret;
    };
    std::size_t itemCount() const;
    std::optional<Item> item(const SecretKey& key) const;
    void put(const SecretKey& key, Item item);
    // Calls that reached the store without an injected failure.
    int writes() const;

private:
    using Key = std::pair<std::string, std::string>;
    void throwInjected(Operation operation) const;

    mutable std::mutex lock_;
    std::map<Key, Item> items_;
    std::map<Operation, SecretStoreError> failures_;
    int writes_ = 0;
};

}  // namespace corvelane::platform
