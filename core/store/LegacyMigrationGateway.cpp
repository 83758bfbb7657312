#include "core/store/LegacyMigrationGateway.h"
#include "core/store/StoreConnection.h"

#include "core/store/SQLiteTaskStore.h"
#include "core/store/SyncPayloads.h"

#include <string>

namespace corvelane {

namespace {

// `table` is always one of the fixed names below, never input. The check
// spans all workspaces: an identifier stored anywhere is not imported again.
bool isStored(SQLiteTaskStore& store, const char* table, const std::string& id) {
    return StoreConnection::of(store).int64(std::string("select count(*) from ") + table + " where id = ?;", {id}) > 0;
}

template <typename Record, typename Insert>
void commitKeyedRows(SQLiteTaskStore& store, const char* table, const std::vector<Record>& records,
                     std::int64_t& imported, std::int64_t& skipped, Insert insert) {
    for (const auto& record : records) {
        if (!record.id || isStored(store, table, *record.id)) {
            ++skipped;
            continue;
        }
        insert(record);
        ++imported;
    }
}

// A large import writes tasks, notes, outbox and audit rows with random
// identifiers into five tables at once; with SQLite's default page cache of
// about 2 MiB their indexes keep falling out of memory and every insert reads
// pages back; and once the cache is full of changed pages, SQLite writes them
// out mid-transaction and again at the commit. The commit raises this
// connection's cache to 256 MiB, about what 100,000 tasks with their outbox
// and audit rows fill (pages are only allocated as they are used), and
// restores the previous setting after.
class LargerPageCache {
public:
    explicit LargerPageCache(SQLiteDatabase& database) : database_(database) {
        previous_ = database_.int64("pragma cache_size;");
        // Negative values are KiB, positive ones pages.
        std::int64_t previousKiB =
            previous_ < 0 ? -previous_ : previous_ * database_.int64("pragma page_size;") / 1024;
        if (previousKiB >= kKiB) return;
        database_.execute("pragma cache_size = -" + std::to_string(kKiB) + ";");
        raised_ = true;
    }
    ~LargerPageCache() {
        if (!raised_) return;
        try {
            database_.execute("pragma cache_size = " + std::to_string(previous_) + ";");
        } catch (...) {
            // Only a performance setting; the connection stays usable.
        }
    }
    LargerPageCache(const LargerPageCache&) = delete;
    LargerPageCache& operator=(const LargerPageCache&) = delete;

private:
    static constexpr std::int64_t kKiB = 262144;
    SQLiteDatabase& database_;
    std::int64_t previous_ = 0;
    bool raised_ = false;
};

}  // namespace

LegacyImportSummary MigrationGateway::commit(const LegacyImportBatch& batch, const std::string& workspaceId) {
    LargerPageCache cache(StoreConnection::of(store_));
    return store_.transaction([&] {
        LegacyImportSummary summary;
        const std::string now = clock_->nowISO8601();
        store_.ensureWorkspace(workspaceId, now);

        for (const auto& task : batch.tasks) {
            // The stored row, not the legacy record, is what the service must
            // see: defaults and the external id rule apply on the way in, and
            // a status the store cannot read fails here.
            std::optional<TaskRecord> stored = store_.importTaskUnlessStored(task, workspaceId);
            if (!stored) {
                ++summary.skippedExisting;
                continue;
            }
            // The row was inserted without a server sequence just now.
            store_.recordChangeText({workspaceId, "task", task.id, "upsert", "import", "migration", false},
                                    syncPayloadText(*stored), now, SQLiteTaskStore::ChangeOrder::auditFirst);
            ++summary.importedTasks;
        }

        for (const auto& note : batch.notes) {
            if (!store_.importNoteUnlessStored(note, workspaceId)) {
                ++summary.skippedExisting;
                continue;
            }
            store_.recordImportedNote(note, workspaceId, now);
            ++summary.importedNotes;
        }

        // Customers before messages, so a message may name a customer of the
        // same batch; every keyed list before the graph rows, whose endpoint
        // checks must see what this commit inserted.
        commitKeyedRows(store_, "customers", batch.customers, summary.importedCustomers, summary.skippedExisting,
                        [&](const LegacyCustomerImport& row) { store_.insertImportedCustomer(row, workspaceId); });
        commitKeyedRows(store_, "messages", batch.messages, summary.importedMessages, summary.skippedExisting,
                        [&](const LegacyMessageImport& row) { store_.insertImportedMessage(row, workspaceId); });
        commitKeyedRows(store_, "attachments", batch.attachments, summary.importedAttachments,
                        summary.skippedExisting,
                        [&](const LegacyAttachmentImport& row) { store_.insertImportedAttachment(row, workspaceId); });

        for (const auto& item : batch.graph) {
            if (!store_.importGraph(item, workspaceId, now)) ++summary.skippedExisting;
        }
        return summary;
    });
}

}  // namespace corvelane
