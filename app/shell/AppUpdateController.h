// The software-update controller of a build that carries no update
// framework: nothing is ever started or checked, and the snapshot says so
// ("feedConfigured" false). It still names the build's channel, which the
// page's channel global and the update settings show.
//
// Pure over the bundle it is given; main thread by convention (its callers
// run there), though nothing in it holds state.
#pragma once

#include "platform/BundleInfo.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace corvelane {

class AppUpdateController {
public:
    static constexpr const char* kCheckForUpdatesArgument = "--check-for-updates";

    explicit AppUpdateController(BundleInfo bundle) : bundle_(std::move(bundle)) {}

    // No framework: there is never an updater to start.
    void start() {}
    bool started() const { return false; }
    bool feedConfigured() const { return false; }

    // "stable-store" for the store distribution, else by identifier:
    // "internal", "dev" or "stable". Exact, case-sensitive comparisons.
    static std::string channelId(const std::string& bundleIdentifier, const std::optional<std::string>& distribution);
    std::string channelId() const { return channelId(bundle_.identifier.value_or(""), bundle_.distribution); }

    // The platform this build runs on, e.g. "linux-x64".
    static std::string platformName();

    // The six entries the update settings read, in their order.
    nlohmann::ordered_json infoSnapshot() const;

private:
    BundleInfo bundle_;
};

}  // namespace corvelane
