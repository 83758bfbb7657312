// The software-update controller of a build that carries no update
// framework: nothing is ever started or checked, and the snapshot says so
// ("feedConfigured" false). It still names the build's version, its channel
// (which the page's channel global and the update settings show) and the
// machine's platform.
//
// The program's root makes one and lends it to the update channels and the
// launch argument. Main thread, like its callers; it holds no state of its
// own beyond the bundle it is given.
#pragma once

#include "app/shell/capture/AppUpdatePort.h"
#include "platform/BundleInfo.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace corvelane {

class AppUpdateController final : public AppUpdatePort {
public:
    static constexpr const char* kCheckForUpdatesArgument = "--check-for-updates";

    explicit AppUpdateController(BundleInfo bundle) : bundle_(std::move(bundle)) {}

    // No framework: there is never an updater to start.
    void start() override {}
    bool started() const override { return false; }
    bool hasUpdater() const override { return false; }
    void checkForUpdates() override {}
    void setAutomaticallyChecks(bool) override {}
    bool feedConfigured() const { return false; }

    // "stable-store" for the store distribution, else by identifier:
    // "internal", "dev" or "stable". Exact, case-sensitive comparisons.
    static std::string channelId(const std::string& bundleIdentifier, const std::optional<std::string>& distribution);
    std::string channelId() const { return channelId(bundle_.identifier.value_or(""), bundle_.distribution); }

    // The platform this build runs on: "linux-x64", "linux-arm64".
    static std::string platformName();

    // The six entries the update settings read, in their order.
    nlohmann::ordered_json infoSnapshot() const override;

private:
    BundleInfo bundle_;
};

}  // namespace corvelane
