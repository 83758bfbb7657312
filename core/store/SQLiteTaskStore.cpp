#include "core/store/SQLiteTaskStore.h"

#include "core/store/NoteCascadeHealing.h"
#include "core/base/CanonicalJSON.h"
#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/Schema.h"
#include "core/base/Text.h"
#include "core/base/TimeText.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace corvelane {

namespace {

const char* const kUnsupportedSchema =
    "Unsupported database schema; use a separate Corvelane Native database.";

constexpr auto kBusyTimeout = std::chrono::milliseconds(5000);

// "pragma journal_mode = wal;" with the store's busy time-out. Switching a
// file that this connection has not read yet takes a read lock and then
// upgrades it, and SQLite never waits on such an upgrade (two waiting
// readers could deadlock): when another connection opens the same new file
// at the same moment, the switch fails at once with "database is locked".
// So a busy switch is retried, as the busy handler would, until the time-out.
void switchToWAL(SQLiteDatabase& database) {
    const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
    for (;;) {
        try {
            database.execute("pragma journal_mode = wal;");
            return;
        } catch (const SQLiteTaskStoreError& error) {
            const bool busy = error.resultCode() == SQLITE_BUSY;
            if (!busy || std::chrono::steady_clock::now() >= deadline) throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool isKnownMigration(std::int64_t version, const std::string& name) {
    for (const auto& known : knownMigrations()) {
        if (known.version == version) return name == known.name;
    }
    return false;
}

}  // namespace

SQLiteTaskStore::SQLiteTaskStore(const std::string& path, std::shared_ptr<const CorvelaneClock> syncClock)
    : syncClock_(syncClock ? std::move(syncClock) : std::make_shared<SystemClock>()) {
    transactionDepth_ = 0;
    ensureParentDirectoryExists(path);
    databasePath_ = path;
    database_ = std::make_unique<SQLiteDatabase>(path);
    database_->execute("pragma foreign_keys = on;");
    switchToWAL(*database_);
    database_->execute("pragma busy_timeout = 5000;");
    applyMigrations();
    database_->execute(kSyncStateTableSQL);
    try {
        healNoteCascadeOrphans(*this, false);
    } catch (...) {
        // A failed healing must never keep the store from opening: its
        // transaction has rolled back, nothing of it is kept, and it runs
        // again at the next opening. The store has no log of its own to
        // tell; the rows it would heal stay as they were.
    }
}

void SQLiteTaskStore::ensureParentDirectoryExists(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return;
    std::filesystem::create_directories(parent);
}

std::int64_t SQLiteTaskStore::fileSize(const std::string& path) {
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (error) return 0;
    return static_cast<std::int64_t>(size);
}

std::int64_t SQLiteTaskStore::schemaVersion() {
    return database_->int64("select coalesce(max(version), 0) from schema_migrations;");
}

void SQLiteTaskStore::applyMigrations() {
    SQLiteDatabase& db = *database_;
    if (db.int64("select count(*) from sqlite_master where type = 'table' and name = 'schema_migrations';") > 0) {
        auto statement = db.prepare("select version, name from schema_migrations;");
        while (statement.step()) {
            if (!isKnownMigration(statement.int64(0), statement.text(1))) {
                throw SQLiteTaskStoreError::sqlite(kUnsupportedSchema);
            }
        }
    }

    db.execute(schemaVersion1Script());
    db.run("insert or ignore into schema_migrations (version, name, applied_at) values (1, 'ios_v1_local_task_subset', ?);",
           {syncClock_->nowISO8601()});

    transaction([&] {
        for (const auto& migration : knownMigrations()) {
            if (migration.version < 2) continue;
            if (schemaVersion() >= migration.version) continue;
            applySchemaStep(db, migration.version);
            db.run("insert into schema_migrations (version, name, applied_at) values (" +
                       std::to_string(migration.version) + ", '" + migration.name + "', ?);",
                   {syncClock_->nowISO8601()});
        }
        db.execute(kSyncStateTableSQL);
    });
}

void SQLiteTaskStore::beginOutermost() { database_->execute("begin immediate;"); }

void SQLiteTaskStore::beginInner(int depth) { database_->execute("savepoint corvelane_" + std::to_string(depth) + ";"); }

void SQLiteTaskStore::releaseInner(int depth) {
    database_->execute("release corvelane_" + std::to_string(depth) + ";");
}

void SQLiteTaskStore::rollbackInner(int depth) noexcept {
    // Rolling back to a savepoint keeps it open; releasing it then ends the
    // level. When the outer transaction is already gone (SQLite ends it on
    // some failures), both fail and the outermost rollback settles the rest.
    try {
        const std::string name = "corvelane_" + std::to_string(depth);
        database_->execute("rollback to " + name + "; release " + name + ";");
    } catch (...) {
        // Called while an error unwinds (noexcept): the caller rethrows the
        // first error, which is the one to report. A failure here means
        // SQLite already ended the outer transaction, and the outermost
        // rollback settles it.
    }
}

void SQLiteTaskStore::commitOutermost() {
    try {
        database_->execute("commit;");
    } catch (...) {
        // A failed commit (a deferred constraint, a full disk) leaves SQLite's
        // transaction open; end it so the next write starts clean.
        rollbackOutermost();
        throw;
    }
}

void SQLiteTaskStore::rollbackOutermost() noexcept {
    try {
        database_->execute("rollback;");
    } catch (...) {
        // Called while an error unwinds (noexcept), and the caller rethrows
        // that first error. "rollback" fails only when no transaction is
        // open any more (SQLite rolled it back itself on a full disk or an
        // interrupted write), which is the state wanted here.
    }
}

bool SQLiteTaskStore::beginDeferredRead() {
    if (transactionDepth_ != 0 || sqlite3_get_autocommit(database_->handle()) == 0) return false;
    database_->execute("begin deferred;");
    return true;
}

void SQLiteTaskStore::commitDeferredRead() { database_->execute("commit;"); }

void SQLiteTaskStore::rollbackDeferredRead() noexcept {
    // A read-only transaction has nothing to lose; this only releases it.
    sqlite3_exec(database_->handle(), "rollback;", nullptr, nullptr, nullptr);
}

namespace {

const char* const kInsertAudit =
    "insert into write_audit(id,workspace_id,entity_type,entity_id,operation,actor,payload_json,created_at) "
    "values(?,?,?,?,?,?,?,?);";
const char* const kInsertOutbox =
    "insert into sync_outbox (\n  id, workspace_id, entity_type, entity_id, operation, payload_json, status, "
    "created_at\n) values (?, ?, ?, ?, ?, ?, 'pending', ?);";

}  // namespace

void SQLiteTaskStore::recordAudit(const std::string& workspaceId, const std::string& entityType,
                                  const std::string& entityId, const std::string& operation,
                                  const nlohmann::json& payload, const std::string& now, const std::string& actor) {
    std::string json = repairUTF8(canonicalJSON(payload));
    database_->run(kInsertAudit, {uuidUppercase(), workspaceId, entityType, entityId, operation, actor, json, now});
}

std::optional<std::int64_t> SQLiteTaskStore::baseServerSequence(const std::string& workspaceId,
                                                                 const std::string& entityType,
                                                                 const std::string& entityId) {
    if (entityType != "task" && entityType != "note") return std::nullopt;
    const char* sql = entityType == "task" ? "select coalesce(server_seq, 0) from tasks where id = ? and workspace_id = ?;"
                                           : "select coalesce(server_seq, 0) from notes where id = ? and workspace_id = ?;";
    std::int64_t sequence = database_->int64(sql, {entityId, workspaceId});
    if (sequence > 0) return sequence;
    return std::nullopt;
}

void SQLiteTaskStore::recordChange(const Change& change, const nlohmann::json& payload, const std::string& now,
                                   ChangeOrder order) {
    const std::string auditJSON = canonicalJSON(payload);
    if (!isValidUTF8(auditJSON)) throw SQLiteTaskStoreError::sqlite("Failed to encode sync payload.");
    std::optional<std::int64_t> sequence;
    if (change.mayHaveServerSequence) sequence = baseServerSequence(change.workspaceId, change.entityType, change.entityId);
    std::string sequencedJSON;
    if (sequence) {
        nlohmann::json sequenced = payload;
        sequenced["base_server_seq"] = *sequence;
        sequencedJSON = canonicalJSON(sequenced);
    }
    writeChangeRows(change, auditJSON, sequence ? sequencedJSON : auditJSON, now, order);
}

void SQLiteTaskStore::recordChange(const Change& change, const nlohmann::json& outboxPayload,
                                   const nlohmann::json& auditPayload, const std::string& now, ChangeOrder order) {
    const std::string auditJSON = canonicalJSON(auditPayload);
    nlohmann::json sequenced = outboxPayload;
    if (change.mayHaveServerSequence) {
        if (auto sequence = baseServerSequence(change.workspaceId, change.entityType, change.entityId)) {
            sequenced["base_server_seq"] = *sequence;
        }
    }
    const std::string outboxJSON = canonicalJSON(sequenced);
    if (!isValidUTF8(auditJSON) || !isValidUTF8(outboxJSON)) {
        throw SQLiteTaskStoreError::sqlite("Failed to encode sync payload.");
    }
    writeChangeRows(change, auditJSON, outboxJSON, now, order);
}

void SQLiteTaskStore::recordChangeText(const Change& change, std::string canonicalPayload, const std::string& now,
                                       ChangeOrder order) {
    if (!isValidUTF8(canonicalPayload)) throw SQLiteTaskStoreError::sqlite("Failed to encode sync payload.");
    std::optional<std::int64_t> sequence;
    if (change.mayHaveServerSequence) sequence = baseServerSequence(change.workspaceId, change.entityType, change.entityId);
    if (!sequence) return writeChangeRows(change, canonicalPayload, canonicalPayload, now, order);
    // Rare on this path (bulk writers insert rows without a sequence), so
    // the object is only built here.
    nlohmann::json sequenced = nlohmann::json::parse(canonicalPayload);
    sequenced["base_server_seq"] = *sequence;
    writeChangeRows(change, canonicalPayload, canonicalJSON(sequenced), now, order);
}

void SQLiteTaskStore::writeChangeRows(const Change& change, const std::string& auditJSON,
                                      const std::string& outboxJSON, const std::string& now, ChangeOrder order) {
    auto audit = [&] {
        database_->run(kInsertAudit, {uuidUppercase(), change.workspaceId, change.entityType, change.entityId,
                                      change.auditOperation, change.actor, auditJSON, now});
    };
    auto outbox = [&] {
        database_->run(kInsertOutbox, {newIdentifier("out_"), change.workspaceId, change.entityType,
                                       change.entityId, change.outboxOperation, outboxJSON, now});
    };
    if (order == ChangeOrder::auditFirst) {
        audit();
        outbox();
    } else {
        outbox();
        audit();
    }
}

void SQLiteTaskStore::enqueueOutbox(const std::string& workspaceId, const std::string& entityType,
                                    const std::string& entityId, const std::string& operation,
                                    nlohmann::json payload, const std::string& createdAt) {
    if (auto sequence = baseServerSequence(workspaceId, entityType, entityId)) payload["base_server_seq"] = *sequence;
    std::string json = canonicalJSON(payload);
    if (!isValidUTF8(json)) throw SQLiteTaskStoreError::sqlite("Failed to encode sync payload.");
    database_->run(kInsertOutbox, {newIdentifier("out_"), workspaceId, entityType, entityId, operation, json, createdAt});
}

}  // namespace corvelane
