// Reads an older desktop version's database file into a LegacyImportBatch,
// without changing the file and without touching the store. The bridge calls
// it once to preview a file (the batch's counts) and again to import it,
// handing the batch to the migration commit.
//
// Every row of every table read becomes one record, in the order SQLite
// returns them; nothing is skipped, merged or validated beyond the task status
// ("open" or "completed"): empty identifiers, odd dates and orphans pass
// through to the commit. Any failure ends the whole read with a
// LegacyImportError and no partial batch.
//
// Synchronous on the caller's thread; shares no state: each call opens its own
// read-only connection and closes it before returning.
#pragma once

#include "core/store/LegacyImportRecords.h"

#include <string>

namespace corvelane::LegacyDatabaseImporter {

// Throws LegacyImportError: unreadableSource when the file cannot be opened or
// a row cannot be read; unsupportedSchema with the table name when `tasks` or
// `notes` is missing or a table lacks a required column, or with SQLite's
// message when a statement is refused (also for a file that is not a
// database); malformedRow("task.status") for a task of another status.
LegacyImportBatch read(const std::string& path);

}  // namespace corvelane::LegacyDatabaseImporter
