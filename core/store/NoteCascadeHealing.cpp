/*
 * Looks for the marker unless forced, then builds the repair's inputs and runs it in one store
 * transaction, returning its counts.
 */
#include "core/store/NoteCascadeHealing.h"
#include "core/store/StoreConnection.h"

#include "core/store/Records.h"
#include "core/base/TaskSourceSets.h"
#include "core/base/TimeText.h"

namespace corvelane {

const char* const kNoteCascadeHealMarker = "heal.noteCascadeOrphans.done";

std::string noteCascadeSourceList() {
    std::string list;
    // The set keeps its members sorted by their bytes.
    for (const auto& source : TaskSourceCatalog::locallyArchivableSources()) {
        // Sources a and b give 'a','b'; an empty set gives an empty text.
        if (!list.empty()) list += ',';
        list += "'" + source + "'";
    }
    return list;
}

NoteCascadeHealResult healNoteCascadeOrphans(SQLiteTaskStore& store, bool force) {
    if (!force) {
        // Only the key's presence counts, not its value; the select ends with this block, before
        // the transaction begins.
        auto statement = StoreConnection::of(store).prepare("select key from app_settings where key = ?;", {kNoteCascadeHealMarker});
        if (statement.step()) return {};
    }
    const std::string now = store.syncClock().nowISO8601();
    const std::string columns = prefixedTaskColumns();
    const std::string sources = noteCascadeSourceList();
    return store.transaction([&] { return repairNoteCascadeOrphans(store, columns, sources, now); });
}

}  // namespace corvelane
