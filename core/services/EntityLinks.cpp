/*
 * Checks both ends of a link against their entity tables, writes through the store's link row
 * helpers and answers with the stored row. Linking and unlinking build the same six-part key
 * (workspace, both ends, relation type), and that key, not an id from the caller, is how a link is
 * found. Each write runs in its own transaction, and the reply is read after it.
 */
#include "core/services/EntityLinks.h"

#include "core/services/ReactInput.h"
#include "core/base/Identifiers.h"
#include "core/store/InterfaceRowWrites.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/TimeText.h"

#include <optional>

namespace corvelane {

namespace {

using Error = SQLiteTaskStoreError;

// Table names cannot be bound as SQL parameters, so reactEntityExists splices them into its query;
// returning only these fixed names keeps the caller's text out of the SQL. A new entity type needs
// a line here before it can be linked.
std::optional<std::string> tableOf(const std::string& type) {
    if (type == "task") return "tasks";
    if (type == "note") return "notes";
    if (type == "customer") return "customers";
    if (type == "message") return "messages";
    if (type == "attachment") return "attachments";
    return std::nullopt;
}

bool reactEntityExists(SQLiteTaskStore& store, const std::string& type, const std::string& id,
                       const std::string& workspaceId) {
    auto table = tableOf(type);
    if (!table) return false;
    return store.reads().int64("select count(*) from " + *table +
                                      " where id=? and workspace_id=? and deleted_at is null;",
                                  {id, workspaceId}) == 1;
}

}  // namespace

nlohmann::ordered_json linkReactEntities(SQLiteTaskStore& store, const std::string& fromType,
                                         const std::string& fromId, const std::string& toType,
                                         const std::string& toId, const std::string& relationType,
                                         const std::string& workspaceId, const CorvelaneClock& clock) {
    if (!tableOf(fromType) || !tableOf(toType) || fromId.empty() || toId.empty()) throw Error::invalidField("link");
    if (!reactEntityExists(store, fromType, fromId, workspaceId) ||
        !reactEntityExists(store, toType, toId, workspaceId)) {
        throw Error::invalidField("entity_id");
    }
    const std::string newId = newIdentifier("lnk_");
    const std::string now = clock.nowISO8601();
    const SQLiteTaskStore::LinkKey key{workspaceId, fromType, fromId, toType, toId, relationType};
    store.transaction([&] { upsertLinkRow(store, key, newId, now); });
    // The row may be an older one that was revived under its own id, so the id is looked up by key
    // instead of taking newId for granted.
    auto id = findLinkId(store, key, false);
    if (!id) throw Error::invalidField("link");
    return linkReactRow(store, *id, workspaceId);
}

nlohmann::ordered_json unlinkReactLink(SQLiteTaskStore& store, const nlohmann::json& input,
                                       const std::string& workspaceId, const CorvelaneClock& clock) {
    const SQLiteTaskStore::LinkKey key{workspaceId,
                              react::text(input, "from_type").value_or(""),
                              react::text(input, "from_id").value_or(""),
                              react::text(input, "to_type").value_or(""),
                              react::text(input, "to_id").value_or(""),
                              react::text(input, "relation_type").value_or("related-to")};
    const std::string now = clock.nowISO8601();
    // Neither end is checked here, so a link can be removed even after one of its entities was
    // deleted. Fields absent from the input take part in the lookup as empty strings.
    auto id = findLinkId(store, key, true);
    if (!id) throw Error::invalidField("link");
    store.transaction([&] { softDeleteLinkRow(store, *id, workspaceId, now); });
    return linkReactRow(store, *id, workspaceId);
}

}  // namespace corvelane
