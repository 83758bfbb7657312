/*
 * Builds a real ReactNativeBridge over an SQLite task store at the given path, with both channel
 * registries filled by the print channels alone, so a test's request takes the bridge's own way to
 * a handler and back.
 */
#include "PrintBridge.h"

#include "app/bridge/BridgeChannels.h"
#include "core/store/SQLiteTaskStore.h"

#include "fakes/TestBridgeRoot.h"

namespace corvelane::test {

std::shared_ptr<ReactNativeBridge> printChannelBridge(const std::shared_ptr<PrintChannels>& channels,
                                                      std::shared_ptr<MainQueue> queue,
                                                      const std::filesystem::path& database) {
    auto mainThread = std::make_shared<MainThreadChannels>();
    auto tasks = std::make_shared<TaskChannels>();
    // The print channels sort their handlers into the two registries themselves.
    channels->registerChannels(*mainThread, *tasks);
    BridgeServices services;
    services.mainQueue = std::move(queue);
    lendTestRoot(services);
    services.mainThreadChannels = mainThread;
    services.taskChannels = tasks;
    return ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(database), "wsp_test", services);
}

}  // namespace corvelane::test
