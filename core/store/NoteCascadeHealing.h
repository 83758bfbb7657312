// The one-time note cascade healing. Stores written before archiving a note
// archived its tasks too can hold active tasks behind archived notes, and
// extraction links soft-deleted although their item row still exists. The
// healing repairs both once: after a successful run the marker
// "heal.noteCascadeOrphans.done" in `app_settings` keeps it from running
// again, unless it is forced.
//
// Opening a store runs it unforced and ignores its result and failure. The
// repair runs in one store transaction: a failure rolls all of it back,
// marker included, so the next opening tries again.
// Same thread rules as the store; at opening, before any other use.
#pragma once

#include "core/store/SQLiteTaskStore.h"

#include <cstdint>
#include <string>

namespace corvelane {

extern const char* const kNoteCascadeHealMarker;

struct NoteCascadeHealResult {
    std::int64_t archivedTasks = 0;
    std::int64_t revivedLinks = 0;
    bool operator==(const NoteCascadeHealResult&) const = default;
};

// (0, 0) without touching anything when the marker exists and `force` is
// false. Throws SQLiteTaskStoreError::sqlite after rolling back.
NoteCascadeHealResult healNoteCascadeOrphans(SQLiteTaskStore& store, bool force);

// The locally archivable task sources, sorted, each in single quotes, joined
// with "," (an SQL "in" list).
std::string noteCascadeSourceList();

// The repair done inside the healing's transaction: archives the tasks left
// behind archived notes, revives the extraction links, writes the marker and
// counts what it changed. `taskColumns` is the task column list prefixed
// "t.", `sources` the SQL list above and `now` the run's UTC time text.
NoteCascadeHealResult repairNoteCascadeOrphans(SQLiteTaskStore& store, const std::string& taskColumns,
                                               const std::string& sources, const std::string& now);

}  // namespace corvelane
