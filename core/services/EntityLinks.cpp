#include "core/services/EntityLinks.h"

#include "core/services/ReactInput.h"
#include "core/base/CanonicalJSON.h"
#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/TimeText.h"

#include <optional>

namespace corvelane {

namespace {

using Error = SQLiteTaskStoreError;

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
    return store.database().int64("select count(*) from " + *table +
                                      " where id=? and workspace_id=? and deleted_at is null;",
                                  {id, workspaceId}) == 1;
}

nlohmann::ordered_json linkReactRow(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId) {
    auto s = store.database().prepare(
        "select id,workspace_id,from_type,from_id,to_type,to_id,relation_type,created_at,deleted_at,revision from "
        "links where id=? and workspace_id=?;",
        {id, workspaceId});
    std::optional<nlohmann::ordered_json> first;
    while (s.step()) {
        if (first) continue;
        nlohmann::ordered_json row;
        const char* keys[] = {"id", "workspace_id", "from_type", "from_id", "to_type", "to_id", "relation_type",
                              "created_at"};
        for (int i = 0; i < 8; ++i) row[keys[i]] = s.text(i);
        auto deletedAt = s.optionalText(8);
        row["deleted_at"] = deletedAt ? nlohmann::ordered_json(*deletedAt) : nlohmann::ordered_json(nullptr);
        row["revision"] = s.int64(9);
        first = std::move(row);
    }
    if (!first) throw Error::invalidField("link");
    return *first;
}

std::optional<std::string> findLinkId(SQLiteTaskStore& store, const SQLiteValues& key, bool liveOnly) {
    auto s = store.database().prepare(
        std::string("select id from links where workspace_id=? and from_type=? and from_id=? and to_type=? and "
                    "to_id=? and relation_type=?") +
            (liveOnly ? " and deleted_at is null;" : ";"),
        key);
    std::optional<std::string> first;
    while (s.step()) {
        if (!first) first = s.text(0);
    }
    return first;
}

void queueAndAudit(SQLiteTaskStore& store, const std::string& workspaceId, const std::string& id,
                   const std::string& operation, const nlohmann::ordered_json& row, const std::string& now) {
    nlohmann::json payload = toSortedJSON(row);
    const std::string outboxWord = (operation == "create" || operation == "delete") ? operation : "update";
    store.recordChange({workspaceId, "link", id, outboxWord, operation}, payload, now);
}

}  // namespace

nlohmann::ordered_json linkReactEntities(SQLiteTaskStore& store, const std::string& fromType,
                                         const std::string& fromId, const std::string& toType,
                                         const std::string& toId, const std::string& relationType,
                                         const std::string& workspaceId) {
    if (!tableOf(fromType) || !tableOf(toType) || fromId.empty() || toId.empty()) throw Error::invalidField("link");
    if (!reactEntityExists(store, fromType, fromId, workspaceId) ||
        !reactEntityExists(store, toType, toId, workspaceId)) {
        throw Error::invalidField("entity_id");
    }
    const std::string newId = newIdentifier("lnk_");
    const std::string now = currentUTCTimeText();
    const SQLiteValues key = {workspaceId, fromType, fromId, toType, toId, relationType};
    store.transaction([&] {
        store.database().run(
            "insert into links(id,workspace_id,from_type,from_id,to_type,to_id,relation_type,created_at,deleted_at,"
            "revision) values(?,?,?,?,?,?,?,?,?,0) on conflict(workspace_id,from_type,from_id,to_type,to_id,"
            "relation_type) do update set deleted_at=null,revision=links.revision+1;",
            {newId, workspaceId, fromType, fromId, toType, toId, relationType, now, nullptr});
        auto id = findLinkId(store, key, false);
        if (!id) throw Error::invalidField("link");
        queueAndAudit(store, workspaceId, *id, "upsert", linkReactRow(store, *id, workspaceId), now);
    });
    auto id = findLinkId(store, key, false);
    if (!id) throw Error::invalidField("link");
    return linkReactRow(store, *id, workspaceId);
}

nlohmann::ordered_json unlinkReactLink(SQLiteTaskStore& store, const nlohmann::json& input,
                                       const std::string& workspaceId) {
    const SQLiteValues key = {workspaceId,
                              react::text(input, "from_type").value_or(""),
                              react::text(input, "from_id").value_or(""),
                              react::text(input, "to_type").value_or(""),
                              react::text(input, "to_id").value_or(""),
                              react::text(input, "relation_type").value_or("related-to")};
    const std::string now = currentUTCTimeText();
    auto id = findLinkId(store, key, true);
    if (!id) throw Error::invalidField("link");
    store.transaction([&] {
        store.database().run("update links set deleted_at=?,revision=revision+1 where id=? and workspace_id=?;",
                             {now, *id, workspaceId});
        queueAndAudit(store, workspaceId, *id, "delete", linkReactRow(store, *id, workspaceId), now);
    });
    return linkReactRow(store, *id, workspaceId);
}

}  // namespace corvelane
