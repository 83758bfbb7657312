#include "app/shell/WorkspaceSyncWorker.h"

#include "core/base/Clock.h"

namespace corvelane {

namespace {

// The worker thread owns the connection, so its store steps run in place.
class InlineStoreExecutor final : public StoreExecutor {
public:
    void run(const std::function<void()>& work) override { work(); }
};

}  // namespace

WorkspaceSyncWorker::WorkspaceSyncWorker(const std::string& databasePath, std::shared_ptr<SyncV1Client> client,
                                         const std::string& workspaceId, std::int64_t pushBatchSize,
                                         std::int64_t maxPullPages, std::shared_ptr<const CorvelaneClock> clock) {
    store_ = queue_.sync([&] { return std::make_shared<SQLiteTaskStore>(databasePath); });
    coordinator_ = std::make_shared<SyncCoordinator>(std::move(client), store_, workspaceId, pushBatchSize,
                                                     maxPullPages, std::make_shared<InlineStoreExecutor>(),
                                                     std::move(clock));
}

WorkspaceSyncWorker::~WorkspaceSyncWorker() {
    // Waits for a run in progress, then closes the connection on its thread.
    queue_.sync([this] {
        coordinator_.reset();
        store_.reset();
    });
}

void WorkspaceSyncWorker::run(std::function<void(SyncState)> finished) {
    queue_.async([coordinator = coordinator_, finished = std::move(finished)] {
        coordinator->sync();
        finished(coordinator->state());
    });
}

}  // namespace corvelane
