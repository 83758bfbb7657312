// The guarded insert of one imported graph row (tag, tag attachment, link).
// Unlike the plain row inserts of an import, a graph row that cannot be placed
// in the workspace is declined (false) rather than failing the import: graph
// rows of an older file often point at rows that were never carried over.
#include "core/store/SQLiteTaskStore.h"

#include "core/store/LegacyImportError.h"
#include "core/store/LegacyImportRecords.h"

#include <set>

namespace corvelane {

namespace {

const std::set<std::string> kTagTargets = {"task", "note"};
const std::set<std::string> kLinkEndTypes = {"task", "note", "customer", "message", "attachment"};
// Ends that exist only on this device: such links are stored but never synced.
const std::set<std::string> kLocalOnlyLinkEnds = {"customer", "message", "attachment"};

std::optional<std::string> stringField(const JSONValue::Object& payload, const std::string& key) {
    auto found = payload.find(key);
    if (found == payload.end()) return std::nullopt;
    return found->second.stringValue();
}

// A JSON number that is whole, not negative and below 2^63.
std::int64_t revisionOf(const JSONValue::Object& payload) {
    auto found = payload.find("revision");
    if (found == payload.end()) throw LegacyImportError::malformedRow("revision");
    auto revision = found->second.intValue();
    if (!revision) throw LegacyImportError::malformedRow("revision");
    return *revision;
}

}  // namespace

bool SQLiteTaskStore::importGraph(const LegacyGraphImport& item, const std::string& workspaceId,
                                  const std::string& now) {
    const auto& tables = graphColumns();
    auto columns = tables.find(item.table);
    if (columns == tables.end() || item.payload.empty()) throw LegacyImportError::malformedRow("graph");
    auto id = stringField(item.payload, "id");
    if (!id || id->empty()) throw LegacyImportError::malformedRow("graph");
    const std::string& table = item.table;

    if (database_->int64("select count(*) from " + table + " where id=?;", {*id}) > 0) return false;

    if (table == "entity_tags") {
        auto entityType = stringField(item.payload, "entity_type");
        auto entityId = stringField(item.payload, "entity_id");
        auto tagId = stringField(item.payload, "tag_id");
        if (!entityType || !entityId || !tagId) throw LegacyImportError::malformedRow("entity_tag");
        if (!kTagTargets.count(*entityType)) return false;
        std::string entityTable = *entityType == "task" ? "tasks" : "notes";
        if (database_->int64("select count(*) from " + entityTable + " where id=? and workspace_id=?;",
                             {*entityId, workspaceId}) != 1) {
            return false;
        }
        if (database_->int64("select count(*) from tags where id=? and workspace_id=?;", {*tagId, workspaceId}) != 1) {
            return false;
        }
    }

    bool localOnly = false;
    if (table == "links") {
        auto fromType = stringField(item.payload, "from_type");
        auto toType = stringField(item.payload, "to_type");
        if (!fromType || !toType || !kLinkEndTypes.count(*fromType) || !kLinkEndTypes.count(*toType)) return false;
        auto fromId = stringField(item.payload, "from_id");
        auto toId = stringField(item.payload, "to_id");
        if (!fromId || !toId) return false;
        if (!entityExists(*fromId, *fromType, workspaceId)) return false;
        if (!entityExists(*toId, *toType, workspaceId)) return false;
        localOnly = kLocalOnlyLinkEnds.count(*fromType) || kLocalOnlyLinkEnds.count(*toType);
    }

    SQLiteValues values;
    std::string names, placeholders;
    for (const auto& column : columns->second) {
        if (!names.empty()) {
            names += ",";
            placeholders += ",";
        }
        names += column;
        placeholders += "?";
        if (column == "workspace_id") {
            values.emplace_back(workspaceId);
        } else if (column == "revision") {
            values.emplace_back(revisionOf(item.payload));
        } else {
            values.emplace_back(stringField(item.payload, column));
        }
    }
    database_->run("insert or ignore into " + table + "(" + names + ") values(" + placeholders + ");", values);
    // Zero changes: the row broke a uniqueness or not-null rule and was left out.
    if (database_->changes() != 1) return false;

    if (localOnly) return true;
    nlohmann::json payload = graphPayload(table, *id, workspaceId);
    std::string entityType = table == "entity_tags" ? "entity_tag" : table.substr(0, table.size() - 1);
    recordChange({workspaceId, entityType, *id, "upsert", "import", "migration"}, payload, now);
    return true;
}

}  // namespace corvelane
