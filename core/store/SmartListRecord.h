// SmartListRecord: one `smart_lists` row, a named view over a workspace's
// tasks. `filters` are the parsed criteria; `filtersRaw` is the criteria text
// as stored (or as a caller passed it) and wins over `filters` wherever the
// criteria are written out, so a stored text is passed on byte for byte.
// Lists are never deleted, only archived. Plain value; any thread.
#pragma once

#include "core/store/SmartListFilters.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvelane {

class SQLiteStatement;

struct SmartListRecord {
    std::string id;
    std::string workspaceId;
    std::string name;
    SmartListFilters filters;
    std::optional<std::string> filtersRaw;
    SmartListOperator op = SmartListOperator::and_;
    bool pinned = false;
    bool archived = false;
    double order = 0;
    std::optional<std::string> parentId;
    std::optional<std::string> iconKey;
    std::optional<std::string> color;
    std::optional<std::int64_t> colorPriority;
    std::optional<std::string> noteFilters;
    std::string createdAt;
    std::string updatedAt;

    // The text that stands for the criteria in the database, in outbox
    // payloads and in bridge rows: `filtersRaw` whenever it is present (also
    // empty or unreadable text), else the document of `filters`.
    std::string effectiveFiltersJSON() const;

    bool operator==(const SmartListRecord&) const = default;
};

// The select list the reader expects, in its order.
extern const char* const kSmartListColumns;

// Never fails: NULL texts read as empty (optional ones as absent), criteria
// that do not read as a filters document become empty filters (the raw text
// is kept), and an operator other than exactly "or" reads as "and".
SmartListRecord readSmartListRecord(const SQLiteStatement& statement);

}  // namespace corvelane
