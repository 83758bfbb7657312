// The desktop's secret store through libsecret (the Secret Service over the
// session bus, normally gnome-keyring). Items carry the schema given at
// construction and two attributes, "service" and "account"; they go into the
// default collection, and storing under attributes already present replaces
// that item.
//
// Every call is bounded: it runs on a private GLib main context of the calling
// thread and is cancelled after `timeout`, which counts as no secret service.
// No unlock or other prompt is ever asked for or waited on: a locked item or
// collection is reported as `locked`, never read as "nothing stored".
//
// Holds no mutable state; any thread, several at once. It does not touch the
// thread's default main context, so it may be called on the GTK main thread.
#pragma once

#include "platform/secret/SecretStore.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace corvelane::platform {

class LibsecretStore final : public SecretStore {
public:
    explicit LibsecretStore(std::string schemaName,
                            std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~LibsecretStore() override;
    LibsecretStore(const LibsecretStore&) = delete;
    LibsecretStore& operator=(const LibsecretStore&) = delete;

    std::optional<std::string> lookup(const SecretKey& key) override;
    void store(const SecretKey& key, const std::string& label, const std::string& secret) override;
    void remove(const SecretKey& key) override;

private:
    struct Schema;
    std::string schemaName_;
    std::unique_ptr<Schema> schema_;
    std::chrono::milliseconds timeout_;
};

}  // namespace corvelane::platform
