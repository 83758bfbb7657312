/*
 * Writes customers and messages and reports each change to the store through one shared helper.
 * Every write follows the same order: change the row, confirm that exactly one live row was hit
 * where an existing one is targeted, then record the change with a JSON form of the row. Creations
 * record the payload the caller passes in, while updates and archiving read the row back first.
 * None of these functions begins a transaction itself, so grouping the row and its change record
 * is up to the caller.
 */
#include "core/store/CustomerMessageWrites.h"

#include "core/base/CanonicalJSON.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/StoreConnection.h"

#include <optional>

namespace corvelane {

namespace {

using Error = SQLiteTaskStoreError;

// An empty value becomes an explicit null, so its key stays in the row and all rows of a kind have
// the same keys. Both branches are wrapped because the conditional needs one common type.
template <typename T>
nlohmann::ordered_json optionalValue(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

void queueAndAudit(SQLiteTaskStore& store, const std::string& workspaceId, const std::string& entityType,
                   const std::string& id, const std::string& operation, const nlohmann::ordered_json& map,
                   const std::string& now) {
    // Plain nlohmann::json keeps object keys sorted, so the column order of the reply rows does
    // not carry over into the recorded payload.
    nlohmann::json payload = toSortedJSON(map);
    // The operation fills both of the last two slots, so a creation passes "create" twice.
    store.recordChange({workspaceId, entityType, id, operation, operation}, payload, now);
}

}  // namespace

nlohmann::ordered_json customerReactRow(const CustomerRecord& c) {
    nlohmann::ordered_json row;
    row["id"] = c.id;
    row["workspace_id"] = c.workspaceId;
    row["display_name"] = c.displayName;
    row["company"] = optionalValue(c.company);
    row["phone"] = optionalValue(c.phone);
    row["email"] = optionalValue(c.email);
    row["source"] = c.source;
    row["external_id"] = optionalValue(c.externalId);
    row["source_ref"] = optionalValue(c.sourceRef);
    row["created_at"] = optionalValue(c.createdAt);
    row["updated_at"] = optionalValue(c.updatedAt);
    row["deleted_at"] = optionalValue(c.deletedAt);
    row["revision"] = c.revision;
    return row;
}

// Unlike a customer row, this one has no updated_at, and its external_id is written directly with
// no null case.
nlohmann::ordered_json messageReactRow(const MessageRecord& m) {
    nlohmann::ordered_json row;
    row["id"] = m.id;
    row["workspace_id"] = m.workspaceId;
    row["customer_id"] = optionalValue(m.customerId);
    row["conversation_id"] = m.conversationId;
    row["source"] = m.source;
    row["external_id"] = m.externalId;
    row["sender_type"] = m.senderType;
    row["sender_id"] = optionalValue(m.senderId);
    row["body_text"] = optionalValue(m.bodyText);
    row["body_json"] = optionalValue(m.bodyJSON);
    row["sent_at"] = m.sentAt;
    row["imported_at"] = m.importedAt;
    row["deleted_at"] = optionalValue(m.deletedAt);
    row["revision"] = m.revision;
    return row;
}

nlohmann::ordered_json customerReactRow(SQLiteTaskStore& store, const std::string& id,
                                        const std::string& workspaceId) {
    // Does not filter on deleted_at, which lets archiving read back the row it has just marked.
    // The workspace is part of the match, so an id from another workspace counts as not found.
    auto s = store.reads().prepare(std::string("select ") + kCustomerColumns +
                                       " from customers where id=? and workspace_id=?;",
                                   {id, workspaceId});
    if (!s.step()) throw Error::invalidField("id");
    return customerReactRow(readCustomerRecord(s));
}

nlohmann::ordered_json messageReactRow(SQLiteTaskStore& store, const std::string& id,
                                       const std::string& workspaceId) {
    auto s = store.reads().prepare(std::string("select ") + kMessageColumns +
                                       " from messages where id=? and workspace_id=?;",
                                   {id, workspaceId});
    if (!s.step()) throw Error::invalidField("id");
    return messageReactRow(readMessageRecord(s));
}

// A new row starts at revision 0 with created_at and updated_at both set to now. Its own id
// doubles as external_id. The payload is recorded as given and not compared with the inserted row,
// so the caller must keep the two in agreement.
void insertLocalCustomer(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                         const CustomerContactFields& fields, const nlohmann::ordered_json& payload,
                         const std::string& now) {
    StoreConnection::of(store).run(
        "insert into customers(id,workspace_id,display_name,company,phone,email,source,external_id,source_ref,"
        "created_at,updated_at,deleted_at,revision) values(?,?,?,?,?,?,?,?,?,?,?,?,?);",
        {id, workspaceId, fields.displayName, fields.company, fields.phone, fields.email, "local", id, "Local", now,
         now, nullptr, 0});
    queueAndAudit(store, workspaceId, "customer", id, "create", payload, now);
}

// Replaces all four contact fields at once: one left empty in the argument overwrites the stored
// value instead of keeping it.
void updateLiveCustomer(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                        const CustomerContactFields& fields, const std::string& now) {
    auto& db = StoreConnection::of(store);
    db.run("update customers set display_name=?,company=?,phone=?,email=?,updated_at=?,revision=revision+1 "
           "where id=? and workspace_id=? and deleted_at is null;",
           {fields.displayName, fields.company, fields.phone, fields.email, now, id, workspaceId});
    // Zero changed rows means the id is unknown, belongs to another workspace or is already
    // archived; all three give the same error. Throwing here keeps a change that did not happen
    // from being recorded.
    if (db.changes() != 1) throw Error::invalidField("id");
    // Read back after the update so the payload holds the raised revision: the first edit of a new
    // customer records revision 1.
    queueAndAudit(store, workspaceId, "customer", id, "update", customerReactRow(store, id, workspaceId), now);
}

void archiveLiveCustomerOrMessage(SQLiteTaskStore& store, const std::string& table, const std::string& id,
                                  const std::string& workspaceId, const std::string& now) {
    // The table name is joined into the SQL text, since a placeholder can only stand for a value,
    // so nothing but these two exact names may get past this point.
    if (table != "customers" && table != "messages") throw Error::invalidField("id");
    const bool customer = table == "customers";
    auto& db = StoreConnection::of(store);
    // Messages have no updated_at column; customers keep theirs unchanged.
    const std::string keepUpdatedAt = customer ? "updated_at=updated_at," : "";
    // Only a live row matches, so archiving twice fails the second time and the first removal time
    // is kept. The revision rises here too: created at 0, edited once to 1, archived at 2.
    db.run("update " + table + " set deleted_at=?," + keepUpdatedAt +
               "revision=revision+1 where id=? and workspace_id=? and deleted_at is null;",
           {now, id, workspaceId});
    if (db.changes() != 1) throw Error::invalidField("id");
    // The payload is the whole row as it stands after archiving, with deleted_at filled in, and
    // not just the id.
    queueAndAudit(store, workspaceId, customer ? "customer" : "message", id, "delete",
                  customer ? customerReactRow(store, id, workspaceId) : messageReactRow(store, id, workspaceId), now);
}

// The sending time comes from the caller, while now becomes imported_at, so an older message can
// be entered later without losing its own time. As with a local customer, the id doubles as
// external_id and the revision starts at 0.
void insertLocalMessage(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                        const LocalMessageFields& fields, const nlohmann::ordered_json& payload,
                        const std::string& now) {
    StoreConnection::of(store).run(
        "insert into messages(id,workspace_id,customer_id,conversation_id,source,external_id,sender_type,"
        "sender_id,body_text,body_json,sent_at,imported_at,deleted_at,revision) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
        {id, workspaceId, fields.customerId, fields.conversationId, "local", id, fields.senderType, fields.senderId,
         fields.bodyText, fields.bodyJSON, fields.sentAt, now, nullptr, 0});
    queueAndAudit(store, workspaceId, "message", id, "create", payload, now);
}

}  // namespace corvelane
