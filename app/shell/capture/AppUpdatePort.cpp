/*
 * Fills the update snapshot with fixed values, except the channel, which is derived from the
 * bundle's distribution and identifier.
 */
#include "app/shell/capture/AppUpdatePort.h"

namespace corvelane {

std::string updateChannelId(const BundleInfo& bundle, const std::string& identifier) {
    // Distribution wins over identifier: an appstore bundle with the dev identifier gets
    // stable-store, not dev.
    if (bundle.distribution && *bundle.distribution == "appstore") return "stable-store";
    if (identifier == "app.corvelane.macos.internal") return "internal";
    if (identifier == "app.corvelane.macos.dev") return "dev";
    return "stable";
}

nlohmann::json NoUpdaterPort::infoSnapshot() {
    nlohmann::ordered_json info;
    info["version"] = "";
    info["channel"] = updateChannelId(bundle_, bundle_.identifier.value_or(""));
    info["platform"] = "linux-x64";
    info["appName"] = "Corvelane";
    info["feedConfigured"] = false;
    info["automaticallyChecks"] = false;
    return nlohmann::json(info);
}

}  // namespace corvelane
