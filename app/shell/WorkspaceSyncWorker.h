// Where the workspace model's sync runs: a serial worker thread that owns a
// store connection of its own on the model's database file and the
// coordinator over it, so a run's network waits and store steps never hold
// the main context. The coordinator's store steps run inline on the worker,
// which is that connection's only user. A run's cancellation flag is set on
// the main context and read there when the outcome comes back.
//
// Threads: made, run and destroyed from the main context; the connection and
// the coordinator's run live on the worker (the destructor releases them
// there).
#pragma once

#include "core/syncclient/SyncCoordinator.h"
#include "platform/SerialQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace corvelane {

class WorkspaceSyncWorker {
public:
    // Opens the connection on the worker; throws the store's error. The
    // coordinator reads `clock`, the model's.
    WorkspaceSyncWorker(const std::string& databasePath, std::shared_ptr<SyncV1Client> client,
                        const std::string& workspaceId, std::int64_t pushBatchSize, std::int64_t maxPullPages,
                        std::shared_ptr<const CorvelaneClock> clock);
    ~WorkspaceSyncWorker();
    WorkspaceSyncWorker(const WorkspaceSyncWorker&) = delete;
    WorkspaceSyncWorker& operator=(const WorkspaceSyncWorker&) = delete;

    const std::shared_ptr<SyncCoordinator>& coordinator() const { return coordinator_; }
    // Runs one sync on the worker, then hands its final state to `finished`
    // on the worker thread.
    void run(std::function<void(SyncState)> finished);

private:
    SerialQueue queue_{"app.corvelane.sync"};
    std::shared_ptr<SQLiteTaskStore> store_;
    std::shared_ptr<SyncCoordinator> coordinator_;
};

}  // namespace corvelane
