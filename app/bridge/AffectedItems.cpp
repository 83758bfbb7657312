/*
 * Builds the JSON that a write channel answers with: the two item builders each make one entry,
 * and withAffected hangs the finished list on the written row.
 */
#include "app/bridge/AffectedItems.h"

#include "app/bridge/BridgeRows.h"

namespace corvelane::AffectedItems {

nlohmann::json withAffected(nlohmann::json result, std::vector<nlohmann::json> items,
                            const std::string& workspaceId) {
    // A null result becomes an object here; an array, string or number makes operator[] throw.
    result["affected"] = std::move(items);
    if (!result.contains("workspace_id")) result["workspace_id"] = workspaceId;
    return result;
}

nlohmann::json affectedSet(const std::string& entityType, const std::string& id, std::vector<nlohmann::json> rows) {
    return {{"entity_type", entityType}, {"id", id},     {"deleted", false},
            {"archived", false},         {"row", nullptr}, {"rows", std::move(rows)}};
}

nlohmann::json affectedNoteRow(const NoteRecord& note) {
    return {{"entity_type", "note"},
            {"id", note.id},
            {"deleted", false},
            {"archived", false},
            {"row", BridgeRows::noteRow(note, false)}};
}

}  // namespace corvelane::AffectedItems
