/*
 * Runs one sync of a workspace: pushes the pending outbox rows in batches, then pulls remote
 * changes page by page. sync admits one run at a time and turns every outcome into a SyncState, so
 * callers read state() instead of catching exceptions. Store work goes through onStore, while the
 * network calls sit between those steps. mutex_ guards state_ and throttledUntil_ and is not held
 * during the run.
 */
#include "core/syncclient/SyncCoordinator.h"

#include "core/services/RemoteChangeFailure.h"
#include "core/base/InternetDateTime.h"
#include "core/base/JSONText.h"
#include "core/syncclient/SyncMessages.h"
#include "core/syncclient/SyncPushItems.h"
#include "core/syncclient/SyncV1Error.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace corvelane {

namespace {

// A pull of one change alone passed the page cap: the run ends with a text
// naming the cap, and the cursor stays before that change.
struct ChangeTooLarge {};

bool answerTooLarge(const platform::URLSessionError& error) {
    return error.errorCase() == platform::URLSessionError::Case::dataLengthExceedsMaximum;
}

}  // namespace

// Both limits are raised to at least 1. With a batch size of 0, pushLoop would take no rows and
// never end.
SyncCoordinator::SyncCoordinator(std::shared_ptr<SyncV1Client> client, std::shared_ptr<SQLiteTaskStore> store,
                                 std::string workspaceId, std::int64_t pushBatchSize, std::int64_t maxPullPages,
                                 std::shared_ptr<StoreExecutor> storeExecutor,
                                 std::shared_ptr<const CorvelaneClock> clock)
    : client_(std::move(client)),
      store_(std::move(store)),
      workspaceId_(std::move(workspaceId)),
      pushBatchSize_(std::max<std::int64_t>(pushBatchSize, 1)),
      maxPullPages_(std::max<std::int64_t>(maxPullPages, 1)),
      storeExecutor_(std::move(storeExecutor)),
      clock_(std::move(clock)) {}

SyncState SyncCoordinator::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::optional<std::int64_t> SyncCoordinator::throttledUntil() const {
    std::lock_guard lock(mutex_);
    return throttledUntil_;
}

// Throws when the clock's text does not parse. sync catches that and ends in a failed state.
std::int64_t SyncCoordinator::nowSeconds() const {
    const std::string now = clock_->nowISO8601();
    if (auto seconds = parseInternetDateTime(now)) return *seconds;
    throw std::logic_error("The sync clock answered a time that is not a UTC time text: " + now);
}

void SyncCoordinator::finish(SyncState state) {
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
}

void SyncCoordinator::sync() {
    try {
        {
            std::lock_guard lock(mutex_);
            // A call during a run returns at once and leaves the state alone. Test and change
            // happen under one lock, so two threads cannot both start.
            if (state_.kind() == SyncState::Kind::syncing) return;
            // With a pause ending at second 1000, a call at 999 is refused and one at 1000 runs.
            if (throttledUntil_ && nowSeconds() < *throttledUntil_) {
                state_ = SyncState::failed(syncmessages::throttled);
                return;
            }
            throttledUntil_.reset();
            state_ = SyncState::syncing();
        }
        // Called after the lock is released, because finish takes the same mutex and state() must
        // stay readable meanwhile.
        run();
    } catch (...) {
        // Nothing may escape a run, not even a failure to report one.
        finish(SyncState::failed(syncmessages::networkFailure));
    }
}

void SyncCoordinator::run() {
    try {
        // Comes before pushLoop, which reads the pending rows only once this step is done.
        onStore([&] { store_->retryFailedOutbox(workspaceId_); });
        const PushOutcome pushed = pushLoop();
        const PullOutcome pulled = pullLoop();
        // Only one text can be shown, so the order is a priority: skipped changes hide unusable
        // rows, and those hide unanswered ones. A row the service refused does not fail the run;
        // its reason goes to the store in settle.
        if (pulled.skippedChanges > 0) {
            finish(SyncState::failed(syncmessages::skippedChanges(pulled.skippedChanges)));
        } else if (pushed.unusableRows) {
            finish(SyncState::failed(syncmessages::unusableOutbox));
        } else if (pushed.unansweredRows) {
            finish(SyncState::failed(syncmessages::networkFailure));
        } else {
            finish(SyncState::succeeded());
        }
    } catch (const ChangeTooLarge&) {
        finish(SyncState::failed(syncmessages::changeTooLarge(client_->answerLimits().pullPage)));
    } catch (const SyncV1Error& error) {
        if (error.errorCase() == SyncV1Error::Case::http && error.code() == 429) {
            // Sets both fields under one lock, so no reader sees the pause without its state.
            // finish cannot be used here, as it would lock the mutex again.
            std::lock_guard lock(mutex_);
            throttledUntil_ = nowSeconds() + rateLimitPause.count();
            state_ = SyncState::failed(syncmessages::rateLimited);
        } else {
            finish(SyncState::failed(syncmessages::publicMessage(std::current_exception())));
        }
    } catch (...) {
        finish(SyncState::failed(syncmessages::publicMessage(std::current_exception())));
    }
}

// Sends batches until no carried row is pending: with a batch size of 50, 120 rows go as 50, 50
// and 20. Each pass must take its rows out of the pending list, by marking them pushed or failed,
// or the loop would not end. Exceptions pass through to run, which then skips the pull.
SyncCoordinator::PushOutcome SyncCoordinator::pushLoop() {
    PushOutcome outcome;
    std::set<std::string> resolvedEntities;
    // Rows the protocol does not carry are left pending as they are, and the
    // loop ends when only they remain.
    auto carriedPending = [&] {
        auto rows = store_->pendingOutboxItems(workspaceId_);
        std::erase_if(rows, [](const SyncOutboxItem& row) { return !syncCarriesEntityType(row.entityType); });
        return rows;
    };
    auto pending = onStore(carriedPending);
    while (!pending.empty()) {
        const auto count = std::min<std::size_t>(pending.size(), static_cast<std::size_t>(pushBatchSize_));
        const std::vector<SyncOutboxItem> rows(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(count));
        std::vector<SyncV1PushItem> items;
        std::vector<std::string> unusable;
        for (const auto& row : rows) {
            if (auto item = syncPushItem(row)) {
                items.push_back(std::move(*item));
            } else {
                unusable.push_back(row.id);
            }
        }
        if (!unusable.empty()) {
            // Fails only the rows that cannot be turned into an item; the rest of the batch is
            // still sent.
            onStore([&] { store_->failOutbox(unusable, workspaceId_, syncmessages::invalidPayload); });
            outcome.unusableRows = true;
        }
        std::optional<SyncV1PushResponse> answer;
        // The batch gets a copy of items, since settle needs them afterwards. If every row was
        // unusable, nothing is sent and answer stays absent. If push throws, this batch is not
        // settled, but earlier ones keep their result.
        if (!items.empty()) answer = client_->push(SyncV1PushBatch::withItems(clock_->nowISO8601(), items));
        // Settling and reading the next pending rows form one store step.
        pending = onStore([&] {
            if (answer && settle(rows, items, *answer, resolvedEntities)) outcome.unansweredRows = true;
            return carriedPending();
        });
    }
    return outcome;
}

// Must run inside onStore, as it calls the store directly. If A, B and C were sent and the answer
// accepts A and refuses B, then A is marked pushed, B rejected with its reason, C failed as not
// answered, and the result is true.
bool SyncCoordinator::settle(const std::vector<SyncOutboxItem>& rows, const std::vector<SyncV1PushItem>& items,
                             const SyncV1PushResponse& answer, std::set<std::string>& resolvedEntities) {
    std::map<std::string, const SyncOutboxItem*> rowsById;
    for (const auto& row : rows) rowsById.emplace(row.id, &row);
    // Only rows this pass sent can be settled by its answer: an answer that
    // names another pending row would otherwise mark it pushed unsent.
    std::set<std::string> sent;
    for (const auto& item : items) sent.insert(item.outboxId);

    std::set<std::string> named;
    std::vector<std::string> accepted;
    for (const auto& entry : answer.accepted) {
        if (!sent.count(entry.outboxId)) continue;
        accepted.push_back(entry.outboxId);
        named.insert(entry.outboxId);
    }
    std::map<std::string, std::string> rejected;
    for (const auto& entry : answer.rejected) {
        if (!sent.count(entry.outboxId)) continue;
        // A refused row counts as named too, otherwise the unanswered step below would fail it a
        // second time with another reason.
        named.insert(entry.outboxId);
        const auto row = rowsById.find(entry.outboxId);
        // The order matters: the row is dereferenced only after the test against end().
        const bool resolvable = entry.code == "stale_base" && entry.serverCopy && row != rowsById.end() &&
                                syncPushItem(*row->second).has_value();
        if (!resolvable) {
            rejected[entry.outboxId] = entry.code + ": " + entry.message;
            continue;
        }
        // A second refusal of the same entity in one run means the service
        // and this device keep disagreeing; resolving again could loop.
        if (!resolvedEntities.insert(row->second->entityType + ":" + row->second->entityId).second) {
            // Also reached when two rows of one batch concern the same entity: the first is
            // resolved, the second is rejected.
            rejected[entry.outboxId] = "stale_base: " + entry.message;
            continue;
        }
        // The entity was noted before this attempt, so a failed attempt uses up its single
        // resolution for the run. The failure rejects this row and leaves the others to be
        // settled.
        try {
            store_->resolveStaleBaseRejection(workspaceId_, row->second->entityType, row->second->entityId,
                                              *entry.serverCopy, entry.lastSequence);
            // Once the server copy is applied, the row is marked pushed along with those the
            // service took.
            accepted.push_back(entry.outboxId);
        } catch (...) {
            rejected[entry.outboxId] = syncmessages::staleBaseNotApplied;
        }
    }
    store_->markOutboxPushed(accepted, workspaceId_, rejected);

    std::vector<std::string> unanswered;
    for (const auto& item : items) {
        if (!named.count(item.outboxId)) unanswered.push_back(item.outboxId);
    }
    store_->failOutbox(unanswered, workspaceId_, syncmessages::notAnswered);
    return !unanswered.empty();
}

// Starts from the stored cursor and stops at a page without a cursor, an empty page, a cursor
// already seen or the page cap. Reaching the cap is no failure; the next run goes on from the
// stored cursor.
SyncCoordinator::PullOutcome SyncCoordinator::pullLoop() {
    PullOutcome outcome;
    std::optional<std::string> cursor = onStore([&] { return store_->syncCursor(workspaceId_); });
    std::set<std::string> seen;
    if (cursor) seen.insert(*cursor);
    // A page over the client's cap is asked for again with half as many
    // changes, down to one; the smaller limit holds for the rest of the run.
    std::int64_t limit = SyncV1Client::defaultPullLimit;
    auto pullPage = [&] {
        for (;;) {
            try {
                return client_->pull(workspaceId_, cursor, limit);
            } catch (const platform::URLSessionError& error) {
                if (!answerTooLarge(error)) throw;
                // A limit of 5 is retried as 2, then 1; if one change is still too large, the run
                // ends. The cursor is unchanged throughout, so no change is passed over.
                if (limit <= 1) throw ChangeTooLarge{};
                limit /= 2;
            }
        }
    };
    for (;;) {
        const SyncV1PullResponse page = pullPage();
        // Checked before the store step, so a page for another workspace neither applies a change
        // nor moves the cursor. A page that names no workspace passes.
        if (page.workspaceId && *page.workspaceId != workspaceId_) throw SyncV1Error::workspaceMismatch();
        onStore([&] {
            for (const auto& change : page.changes) {
                try {
                    store_->applyRemote(change, workspaceId_);
                } catch (...) {
                    if (classifyRemoteChangeFailure(std::current_exception()) ==
                        RemoteChangeFailure::stopBeforeCursor) {
                        // Leaves the step before the cursor is stored, so the next run asks for
                        // this page again.
                        throw;
                    }
                    // Other failures are counted and the cursor still moves past the change, so
                    // one bad change does not block those after it.
                    ++outcome.skippedChanges;
                }
            }
            // Stored after the changes; stored first, an interruption would lose the ones not yet
            // applied.
            if (page.remoteCursor) store_->setSyncCursor(*page.remoteCursor, workspaceId_);
        });
        ++outcome.pages;
        if (!page.remoteCursor) break;
        // seen also holds the starting cursor, so a service answering A, B, A is stopped at the
        // repeat and not only at the page cap.
        if (page.changes.empty() || !seen.insert(*page.remoteCursor).second) break;
        if (outcome.pages >= maxPullPages_) break;
        cursor = page.remoteCursor;
    }
    return outcome;
}

}  // namespace corvelane
