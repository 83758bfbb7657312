/*
 * Assembles the environment of the running program from the root's shared objects and from
 * services made here. The bundle, the keychain stores and the current time are functions,
 * evaluated at each call, while the defaults and the environment variables are fixed when process
 * returns.
 */
#include "app/shell/ShellEnvironment.h"

#include "app/bridge/NativeIntegrationStore.h"
#include "core/account/KeychainAccountSessionStore.h"

#include <stdexcept>

namespace corvelane {

ShellEnvironment ShellEnvironment::process(std::shared_ptr<MainQueue> mainQueue, std::shared_ptr<CoreEngine> engine,
                                           std::shared_ptr<const CorvelaneClock> clock,
                                           std::shared_ptr<platform::SyncURLSession> urlSession) {
    // Checked before anything is built, as the defaults and "now" both read the clock.
    if (!clock || !urlSession) throw std::invalid_argument("The process environment needs the root's clock and session.");
    ShellEnvironment environment;
    environment.mainQueue = std::move(mainQueue);
    environment.engine = std::move(engine);
    environment.urlSession = std::move(urlSession);
    environment.appGroup = std::make_shared<XDGAppGroupContainer>();
    environment.bundle = [] { return BundleInfo::main(); };
    environment.keychain = [](const std::string& service) -> std::shared_ptr<AccountSessionStore> {
        return std::make_shared<KeychainAccountSessionStore>(service);
    };
    environment.standardDefaults =
        std::make_shared<UserDefaults>(UserDefaults::standard(BundleInfo::main().identifierOrRelease(), unixSecondsOf(clock)));
    // Captures its own share of the clock, which keeps it alive for copies of the function. This
    // and the defaults must come before the clock is moved from below.
    environment.now = [clock] { return static_cast<std::time_t>(unixSecondsNow(*clock)); };
    environment.clock = std::move(clock);
    environment.variables = NativeIntegrationStore::processEnvironment();
    return environment;
}

}  // namespace corvelane
