// The persisted format of the store: the sixteen migration steps that bring
// a file to the current schema, and the list of known (version, name) pairs
// against which an existing ledger is checked. Steps run through the store's
// migration runner; they are written so that a new file and an old file end
// with the same tables and column order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvelane {

class SQLiteDatabase;

struct KnownMigration {
    std::int64_t version;
    const char* name;
};

constexpr std::int64_t kCurrentSchemaVersion = 16;

const std::vector<KnownMigration>& knownMigrations();

// Version 1's script: every statement is "if not exists", so it runs at every opening.
const std::string& schemaVersion1Script();

// Runs the step of one version from 2 to 16 (not its ledger row).
void applySchemaStep(SQLiteDatabase& database, std::int64_t version);

// `sync_state` and `sync_id_aliases`, created at every opening when missing.
extern const char* const kSyncStateTableSQL;

}  // namespace corvelane
