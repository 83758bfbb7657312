#include "fakes/TestBridgeRoot.h"

#include "support/TestEngine.h"

namespace corvelane::test {

std::shared_ptr<SerialQueue> testDatabaseQueue() {
    // The engine first, so that it is destroyed after the queue.
    static const std::shared_ptr<CoreEngine> engine = testEngine();
    static const auto queue = std::make_shared<SerialQueue>(ReactNativeBridge::kDatabaseQueueLabel);
    return queue;
}

void lendTestRoot(BridgeServices& services) {
    services.databaseQueue = testDatabaseQueue();
    services.engine = testEngine();
}

}  // namespace corvelane::test
