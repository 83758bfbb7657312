#include "core/store/StoreMaintenance.h"
#include "core/store/StoreConnection.h"

#include "core/base/Clock.h"
#include "core/base/InternetDateTime.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/TimeText.h"

#include <ctime>
#include <string>

namespace corvelane {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 0000-01-01T00:00:00Z, the earliest instant a four-digit store time can
// name. A retention long enough to reach past it would overflow the
// arithmetic (or the calendar), and no stored row can be older anyway.
constexpr std::int64_t kEarliestCutoff = -62167219200;

std::string cutoffText(std::int64_t now, std::int64_t retentionDays) {
    const std::int64_t days = retentionDays < 1 ? 0 : retentionDays;
    std::int64_t span = 0;
    std::int64_t cutoff = 0;
    if (__builtin_mul_overflow(days, kSecondsPerDay, &span) || __builtin_sub_overflow(now, span, &cutoff) ||
        cutoff < kEarliestCutoff) {
        cutoff = kEarliestCutoff;
    }
    return utcTimeText(static_cast<std::time_t>(cutoff));
}

// Runs one delete to its end and answers how many rows it removed. The
// statement is finalised before the count is read, so the count is that of
// this delete and nothing else.
std::int64_t runDelete(SQLiteDatabase& db, const std::string& sql, const SQLiteValues& values) {
    bool yieldedRow = false;
    {
        auto statement = db.prepare(sql, values);
        yieldedRow = statement.step();
    }
    if (yieldedRow) throw SQLiteTaskStoreError::sqlite(db.lastErrorMessage());
    return db.changes();
}

std::string finishedOutboxDeleteSQL() {
    std::string sql = "delete from sync_outbox where status in (";
    for (std::size_t i = 0; i < SQLiteTaskStore::terminalOutboxStatuses.size(); ++i) {
        if (i > 0) sql += ",";
        sql += "?";
    }
    sql += ") and created_at < ?;";
    return sql;
}

}  // namespace

StoreMaintenanceResult SQLiteTaskStore::maintenancePrune(const CorvelaneClock& clock,
                                                         std::int64_t auditRetentionDays,
                                                         std::int64_t auditMaxRows,
                                                         std::int64_t outboxRetentionDays,
                                                         std::int64_t walCheckpointThresholdBytes) {
    const auto now = parseInternetDateTime(clock.nowISO8601());
    if (!now) throw SQLiteTaskStoreError::invalidField("clock");
    const std::string auditCutoff = cutoffText(*now, auditRetentionDays);
    const std::string outboxCutoff = cutoffText(*now, outboxRetentionDays);

    // No transaction of its own: each delete commits by itself, so a pass
    // that fails halfway keeps what it already pruned and never holds the
    // write lock for longer than one statement.
    SQLiteDatabase& db = *database_;
    StoreMaintenanceResult result;
    result.auditDeleted = runDelete(db, "delete from write_audit where created_at < ?;", {auditCutoff});
    if (auditMaxRows >= 0) {
        result.auditDeleted += runDelete(db,
                                         "delete from write_audit where id in (select id from write_audit "
                                         "order by created_at desc, id desc limit -1 offset ?);",
                                         {SQLiteValue(auditMaxRows)});
    }

    SQLiteValues outboxValues;
    for (std::string_view status : terminalOutboxStatuses) outboxValues.emplace_back(std::string(status));
    outboxValues.emplace_back(outboxCutoff);
    result.outboxDeleted = runDelete(db, finishedOutboxDeleteSQL(), outboxValues);

    result.walBytes = fileSize(databasePath() + "-wal");
    result.walCheckpointed = result.walBytes > walCheckpointThresholdBytes;
    if (result.walCheckpointed) db.execute("pragma wal_checkpoint(TRUNCATE);");
    return result;
}

}  // namespace corvelane
