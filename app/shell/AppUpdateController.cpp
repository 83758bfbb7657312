/*
 * Answers the update settings from the bundle's fields and from compile-time checks, with no
 * update work behind it. infoSnapshot gathers the version, channel and platform into one ordered
 * object.
 */
#include "app/shell/AppUpdateController.h"

namespace corvelane {

std::string AppUpdateController::channelId(const std::string& bundleIdentifier,
                                           const std::optional<std::string>& distribution) {
    // Tested first, so a store build with the identifier "app.corvelane.macos.dev" still reports
    // "stable-store".
    if (distribution && *distribution == "appstore") return "stable-store";
    if (bundleIdentifier == "app.corvelane.macos.internal") return "internal";
    if (bundleIdentifier == "app.corvelane.macos.dev") return "dev";
    return "stable";
}

std::string AppUpdateController::platformName() {
#if defined(__aarch64__)
    return "linux-arm64";
#elif defined(__x86_64__)
    return "linux-x64";
#else
    return "linux-other";
#endif
}

nlohmann::ordered_json AppUpdateController::infoSnapshot() const {
    // The build names no product of its own: the product name stands in.
    nlohmann::ordered_json snapshot;
    // An absent version becomes an empty string, so the key is still present.
    snapshot["version"] = bundle_.version.value_or("");
    snapshot["channel"] = channelId();
    snapshot["platform"] = platformName();
    snapshot["appName"] = "Corvelane";
    snapshot["feedConfigured"] = feedConfigured();
    snapshot["automaticallyChecks"] = false;
    return snapshot;
}

}  // namespace corvelane
