// SyncCoordinator runs one synchronisation of one workspace between the
// local store and the account service: it pushes the pending outbox rows in
// batches, records what the service took and refused (settling "stale_base"
// refusals against the server's copy), then pulls remote changes page by
// page, applies them and saves the workspace's cursor. Each run ends in a
// SyncState; a failure carries one fixed text for the user.
//
// Invariants:
// - The push loop always ends: every row of a pass leaves "pending" by the
//   end of the pass (pushed, failed, or failed as unanswered), and an entity
//   gets at most one stale-base resolution per run, so the rows a resolution
//   queues again are bounded too. Rows of entity types the protocol does not
//   carry (customers, messages) take no part: they stay pending, untouched,
//   and fail no run.
// - No answer is held past the client's caps. A pull page over its cap is
//   asked for again with half the limit, down to one change; one change over
//   the cap ends the run with a text naming the cap, the cursor kept.
// - The cursor never passes a change that failed for a passing reason (see
//   RemoteChangeFailure.h); refusals of content are skipped and counted.
// - A run that fails keeps what it had stored; nothing is lost or rolled
//   back beyond the store's own transactions.
// - After a 429 answer every run for 120 s fails at once, touching neither
//   the store nor the network.
//
// Threads: `sync()` runs on the caller's thread, which waits on the network;
// every store step is handed to the executor (the store's owner) and never
// waits on the network there. `sync()` must not be called from the store's
// owner. A `sync()` while a run is under way returns at once. `state`,
// `throttledUntil` and the accessors may be read from any thread.
#pragma once

#include "core/base/Clock.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/syncclient/StoreExecutor.h"
#include "core/syncclient/SyncState.h"
#include "core/syncclient/SyncV1Client.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace corvelane {

class SyncCoordinator {
public:
    static constexpr std::chrono::seconds rateLimitPause{120};

    // A batch size or page limit below 1 is raised to 1.
    SyncCoordinator(std::shared_ptr<SyncV1Client> client, std::shared_ptr<SQLiteTaskStore> store,
                    std::string workspaceId, std::int64_t pushBatchSize, std::int64_t maxPullPages,
                    std::shared_ptr<StoreExecutor> storeExecutor, std::shared_ptr<const CorvelaneClock> clock);

    // One run; never throws. Its outcome is `state()` once it returns.
    void sync();

    SyncState state() const;
    // The end of the pause after a 429 answer, in Unix seconds.
    std::optional<std::int64_t> throttledUntil() const;
    const std::string& workspaceId() const { return workspaceId_; }
    std::int64_t pushBatchSize() const { return pushBatchSize_; }
    std::int64_t maxPullPages() const { return maxPullPages_; }

private:
    struct PushOutcome {
        bool unusableRows = false;
        bool unansweredRows = false;
    };
    struct PullOutcome {
        std::int64_t pages = 0;
        std::int64_t skippedChanges = 0;
    };

    void run();
    PushOutcome pushLoop();
    // Records one push answer for the pass's rows; returns whether a row of
    // the pass was named nowhere in it. Runs on the store's owner.
    bool settle(const std::vector<SyncOutboxItem>& rows, const std::vector<SyncV1PushItem>& items,
                const SyncV1PushResponse& answer, std::set<std::string>& resolvedEntities);
    PullOutcome pullLoop();
    std::int64_t nowSeconds() const;
    void finish(SyncState state);

    template <typename Work>
    auto onStore(Work&& work) {
        using Result = decltype(work());
        if constexpr (std::is_void_v<Result>) {
            storeExecutor_->run([&] { work(); });
        } else {
            std::optional<Result> result;
            storeExecutor_->run([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }

    std::shared_ptr<SyncV1Client> client_;
    std::shared_ptr<SQLiteTaskStore> store_;
    std::string workspaceId_;
    std::int64_t pushBatchSize_;
    std::int64_t maxPullPages_;
    std::shared_ptr<StoreExecutor> storeExecutor_;
    std::shared_ptr<const CorvelaneClock> clock_;

    mutable std::mutex mutex_;
    SyncState state_ = SyncState::idle();
    std::optional<std::int64_t> throttledUntil_;
};

}  // namespace corvelane
