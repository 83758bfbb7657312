/*
 * Maps a result row of `smart_lists` to a record by column position, and picks the criteria text
 * to write back.
 */
#include "core/store/SmartListRecord.h"

#include "core/store/SQLiteDatabase.h"

namespace corvelane {

// The reader takes values by index, so a column inserted in the middle shifts the ones after it
// and needs the indexes there renumbered.
const char* const kSmartListColumns =
    "id,workspace_id,name,filters_json,operator,pinned,archived,manual_order,parent_id,created_at,updated_at,"
    "icon_key,note_filters,color,color_priority";

std::string SmartListRecord::effectiveFiltersJSON() const {
    return filtersRaw ? *filtersRaw : smartListFiltersJSON(filters);
}

SmartListRecord readSmartListRecord(const SQLiteStatement& s) {
    SmartListRecord record;
    record.id = s.text(0);
    record.workspaceId = s.text(1);
    record.name = s.text(2);
    // Set for each row read, so effectiveFiltersJSON returns this text; a later change to
    // `filters` alone does not alter what it returns.
    record.filtersRaw = s.text(3);
    record.filters = readSmartListFilters(*record.filtersRaw).value_or(SmartListFilters{});
    record.op = s.text(4) == "or" ? SmartListOperator::or_ : SmartListOperator::and_;
    record.pinned = s.int64(5) != 0;
    record.archived = s.int64(6) != 0;
    record.order = s.real(7);
    record.parentId = s.optionalText(8);
    record.createdAt = s.text(9);
    record.updatedAt = s.text(10);
    record.iconKey = s.optionalText(11);
    record.noteFilters = s.optionalText(12);
    record.color = s.optionalText(13);
    record.colorPriority = s.optionalInt64(14);
    return record;
}

}  // namespace corvelane
