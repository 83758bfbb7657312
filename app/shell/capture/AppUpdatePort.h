// The software-update controller as the update channels reach it: a
// snapshot of what it knows, starting it, and its updater when it has one.
// The program's one controller is the AppUpdateController its root makes;
// tests hand in recording stand-ins.
//
// Main thread only.
#pragma once

#include <nlohmann/json.hpp>

namespace corvelane {

class AppUpdatePort {
public:
    virtual ~AppUpdatePort() = default;
    // The six keys the page reads: version, channel, platform, appName,
    // feedConfigured, automaticallyChecks.
    virtual nlohmann::ordered_json infoSnapshot() const = 0;
    // Starting twice is the controller's affair.
    virtual void start() = 0;
    virtual bool started() const = 0;
    virtual bool hasUpdater() const = 0;
    virtual void checkForUpdates() = 0;
    virtual void setAutomaticallyChecks(bool checks) = 0;
};

}  // namespace corvelane
