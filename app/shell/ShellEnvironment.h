// What the workspace model meets of the process around it, gathered so tests
// hand in their own: the main context's queue (where sync outcomes come
// back), the HTTP session of the sync client, the app-group container of the
// widget snapshot, the bundle as read at each use, the keychain session store
// of a service and the standard user defaults (both absent for a model that
// must never look at the real account), the clock every write reads and
// the model's own "now" (both required), the folder the legacy
// database search starts from (absent: the data folder), and the program's
// core engine (required by a model that opens a store).
// A plain value; built and used on the main context.
#pragma once

#include "app/bridge/MainQueue.h"
#include "core/account/AccountSessionStore.h"
#include "core/base/Clock.h"
#include "core/engine/CoreEngine.h"
#include "core/snapshot/AppGroupContainer.h"
#include "platform/BundleInfo.h"
#include "platform/UserDefaults.h"
#include "platform/net/SyncURLSession.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace corvelane {

struct ShellEnvironment {
    std::shared_ptr<MainQueue> mainQueue;
    std::shared_ptr<platform::SyncURLSession> urlSession;
    std::shared_ptr<const AppGroupContainer> appGroup;
    std::function<BundleInfo()> bundle;
    std::function<std::shared_ptr<AccountSessionStore>(const std::string& service)> keychain;
    std::shared_ptr<UserDefaults> standardDefaults;
    std::shared_ptr<const CorvelaneClock> clock;
    std::function<std::time_t()> now;
    std::optional<std::filesystem::path> legacySupportDirectory;
    std::map<std::string, std::string> variables;  // the process environment
    std::shared_ptr<CoreEngine> engine;

    // The running program's: the root's HTTP session, the XDG container,
    // BundleInfo::main(), libsecret, the bundle's standard user defaults, the
    // root's clock ("now" read from it too), and the root's engine.
    static ShellEnvironment process(std::shared_ptr<MainQueue> mainQueue, std::shared_ptr<CoreEngine> engine,
                                    std::shared_ptr<const CorvelaneClock> clock,
                                    std::shared_ptr<platform::SyncURLSession> urlSession);
};

}  // namespace corvelane
