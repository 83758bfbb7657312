#include "fakes/TestBridgeRoot.h"

#include "support/TestEngine.h"

#include <gtest/gtest.h>

#include <mutex>

namespace corvelane::test {
namespace {

// The queue is joined when the tests end, inside RUN_ALL_TESTS, as the
// desktop program joins its queue before main returns. Left to a static
// destructor it would be joined after the libraries' own exit handlers
// have run, and what its thread still held of them (OpenSSL's per-thread
// random generators, made when a token was issued on it) would be lost.
class TestRoot final : public ::testing::Environment {
public:
    std::shared_ptr<SerialQueue> databaseQueue() {
        std::lock_guard lock(mutex_);
        if (!queue_) queue_ = std::make_shared<SerialQueue>(ReactNativeBridge::kDatabaseQueueLabel);
        return queue_;
    }
    void TearDown() override {
        std::shared_ptr<SerialQueue> last;
        {
            std::lock_guard lock(mutex_);
            last = std::move(queue_);
        }
    }

private:
    std::mutex mutex_;
    std::shared_ptr<SerialQueue> queue_;
};

TestRoot& testRoot() {
    // gtest owns and deletes the environment; the engine is made first, so
    // that it outlives the queue whose work reads with it.
    static TestRoot* const root = [] {
        (void)testEngine();
        return static_cast<TestRoot*>(::testing::AddGlobalTestEnvironment(new TestRoot));
    }();
    return *root;
}

}  // namespace

std::shared_ptr<SerialQueue> testDatabaseQueue() { return testRoot().databaseQueue(); }

void lendTestRoot(BridgeServices& services) {
    services.databaseQueue = testDatabaseQueue();
    services.engine = testEngine();
    services.clock = std::make_shared<const SystemClock>();
}

}  // namespace corvelane::test
