// The software-update controller as the update channels reach it: a
// snapshot of what it knows, starting it, and its updater when it has one.
// A build without an update framework (every Linux build today) uses
// `NoUpdaterPort`: it never starts, has no updater and reports the build's
// channel with no feed.
//
// Main thread only.
#pragma once

#include "platform/BundleInfo.h"

#include <nlohmann/json.hpp>

#include <string>

namespace corvelane {

class AppUpdatePort {
public:
    virtual ~AppUpdatePort() = default;
    virtual nlohmann::json infoSnapshot() = 0;
    // Starting twice is the controller's affair.
    virtual void start() = 0;
    virtual bool started() const = 0;
    virtual bool hasUpdater() const = 0;
    virtual void checkForUpdates() = 0;
    virtual void setAutomaticallyChecks(bool checks) = 0;
};

// The update channel of a build: "stable-store" for a store distribution,
// "internal" and "dev" for those identifiers, "stable" for everything else.
std::string updateChannelId(const BundleInfo& bundle, const std::string& identifier);

class NoUpdaterPort final : public AppUpdatePort {
public:
    explicit NoUpdaterPort(BundleInfo bundle) : bundle_(std::move(bundle)) {}
    // The six keys the page reads: version, channel, platform, appName,
    // feedConfigured, automaticallyChecks.
    nlohmann::json infoSnapshot() override;
    void start() override {}
    bool started() const override { return false; }
    bool hasUpdater() const override { return false; }
    void checkForUpdates() override {}
    void setAutomaticallyChecks(bool) override {}

private:
    BundleInfo bundle_;
};

}  // namespace corvelane
