#include "app/shell/ShellEnvironment.h"

#include "app/bridge/NativeIntegrationStore.h"
#include "core/account/KeychainAccountSessionStore.h"
#include "platform/net/CurlURLSession.h"

namespace corvelane {

ShellEnvironment ShellEnvironment::process(std::shared_ptr<MainQueue> mainQueue, std::shared_ptr<CoreEngine> engine) {
    ShellEnvironment environment;
    environment.mainQueue = std::move(mainQueue);
    environment.engine = std::move(engine);
    static const auto session = std::make_shared<platform::CurlURLSession>();
    environment.urlSession = session;
    environment.appGroup = std::make_shared<XDGAppGroupContainer>();
    environment.bundle = [] { return BundleInfo::main(); };
    environment.keychain = [](const std::string& service) -> std::shared_ptr<AccountSessionStore> {
        return std::make_shared<KeychainAccountSessionStore>(service);
    };
    environment.standardDefaults =
        std::make_shared<UserDefaults>(UserDefaults::standard(BundleInfo::main().identifierOrRelease()));
    environment.now = [] { return std::time(nullptr); };
    environment.variables = NativeIntegrationStore::processEnvironment();
    return environment;
}

}  // namespace corvelane
