// MigrationGateway writes one LegacyImportBatch (read from an older version's
// database, or assembled from the interface's import document) into the store
// for one workspace, in one store transaction.
//
// Rows whose identifiers the store already holds, in any workspace, are
// skipped and counted, so importing the same file again adds nothing. Imported
// tasks, notes and graph rows are queued to the sync outbox as "upsert" and
// audited as "import" by actor "migration" (outbox row first); customers,
// messages and attachments get neither, nor do links that touch one of them.
// Every row of one commit carries the same commit time, read once from the
// gateway's clock: the system clock unless another is given (never a write
// gateway's).
//
// The gateway holds a reference to the store and no other state; it must not
// outlive the store. Callers make one per import and use it on the thread that
// owns the store.
#pragma once

#include "core/base/Clock.h"
#include "core/store/LegacyImportRecords.h"

#include <cstdint>
#include <memory>
#include <string>

namespace corvelane {

class SQLiteTaskStore;

struct LegacyImportSummary {
    std::int64_t importedTasks = 0;
    std::int64_t importedNotes = 0;
    std::int64_t importedCustomers = 0;
    std::int64_t importedMessages = 0;
    std::int64_t importedAttachments = 0;
    // Already stored rows of every list, customers, messages and attachments
    // without an identifier, and graph rows the graph import declined.
    std::int64_t skippedExisting = 0;
    bool operator==(const LegacyImportSummary&) const = default;
};

class MigrationGateway {
public:
    explicit MigrationGateway(SQLiteTaskStore& store, std::shared_ptr<const CorvelaneClock> clock = nullptr)
        : store_(store), clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()) {}

    // Joins an open transaction, else opens one ("begin immediate;"). Any
    // failure rolls the commit's own transaction back, so nothing of the batch
    // remains, the workspace row included, and is rethrown unchanged:
    // SQLiteTaskStoreError (a statement, a constraint such as a duplicate
    // source and external id, a task whose status cannot be read back) or
    // LegacyImportError::malformedRow (a row the store operations refuse).
    LegacyImportSummary commit(const LegacyImportBatch& batch, const std::string& workspaceId);

private:
    SQLiteTaskStore& store_;
    std::shared_ptr<const CorvelaneClock> clock_;
};

}  // namespace corvelane
