#include "core/services/CustomerMessageOperations.h"

#include "core/services/ReactInput.h"
#include "core/base/CanonicalJSON.h"
#include "core/base/Identifiers.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"
#include "core/base/TimeText.h"

#include <algorithm>
#include <optional>

namespace corvelane {

namespace {

using Error = SQLiteTaskStoreError;

void queueAndAudit(SQLiteTaskStore& store, const std::string& workspaceId, const std::string& entityType,
                   const std::string& id, const std::string& operation, const nlohmann::ordered_json& map,
                   const std::string& now) {
    nlohmann::json payload = toSortedJSON(map);
    store.recordChange({workspaceId, entityType, id, operation, operation}, payload, now);
}

nlohmann::ordered_json archiveReactEntity(SQLiteTaskStore& store, const std::string& table,
                                          const std::string& entityType, const std::string& id,
                                          const std::string& workspaceId) {
    if ((table != "customers" && table != "messages") || id.empty()) throw Error::invalidField("id");
    const std::string now = currentUTCTimeText();
    auto readRow = [&] {
        return table == "customers" ? customerReactRow(store, id, workspaceId)
                                    : messageReactRow(store, id, workspaceId);
    };
    store.transaction([&] {
        auto& db = store.database();
        // Messages have no updated_at column; customers keep theirs unchanged.
        const std::string keepUpdatedAt = table == "customers" ? "updated_at=updated_at," : "";
        db.run("update " + table + " set deleted_at=?," + keepUpdatedAt +
                   "revision=revision+1 where id=? and workspace_id=? and deleted_at is null;",
               {now, id, workspaceId});
        if (db.changes() != 1) throw Error::invalidField("id");
        queueAndAudit(store, workspaceId, entityType, id, "delete", readRow(), now);
    });
    return readRow();
}

}  // namespace

namespace {

template <typename T>
nlohmann::ordered_json optionalValue(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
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
    auto s = store.database().prepare(std::string("select ") + kCustomerColumns +
                                          " from customers where id=? and workspace_id=?;",
                                      {id, workspaceId});
    if (!s.step()) throw Error::invalidField("id");
    return customerReactRow(readCustomerRecord(s));
}

nlohmann::ordered_json messageReactRow(SQLiteTaskStore& store, const std::string& id,
                                       const std::string& workspaceId) {
    auto s = store.database().prepare(std::string("select ") + kMessageColumns +
                                          " from messages where id=? and workspace_id=?;",
                                      {id, workspaceId});
    if (!s.step()) throw Error::invalidField("id");
    return messageReactRow(readMessageRecord(s));
}

nlohmann::ordered_json createReactCustomer(SQLiteTaskStore& store, const nlohmann::json& input,
                                           const std::string& workspaceId) {
    const std::string name = trimmed(react::text(input, "display_name").value_or(""));
    if (name.empty()) throw Error::invalidField("display_name");
    const std::string id = newIdentifier("cus_");
    const std::string now = currentUTCTimeText();

    nlohmann::ordered_json map;
    map["id"] = id;
    map["workspace_id"] = workspaceId;
    map["display_name"] = name;
    map["company"] = react::valueOrNull(input, "company");
    map["phone"] = react::valueOrNull(input, "phone");
    map["email"] = react::valueOrNull(input, "email");
    map["source"] = "local";
    map["external_id"] = id;
    map["source_ref"] = "Local";
    map["created_at"] = now;
    map["updated_at"] = now;
    map["deleted_at"] = nullptr;
    map["revision"] = 0;

    store.transaction([&] {
        store.ensureWorkspace(workspaceId, now);
        store.database().run(
            "insert into customers(id,workspace_id,display_name,company,phone,email,source,external_id,source_ref,"
            "created_at,updated_at,deleted_at,revision) values(?,?,?,?,?,?,?,?,?,?,?,?,?);",
            {id, workspaceId, name, react::textOrNull(input, "company"), react::textOrNull(input, "phone"),
             react::textOrNull(input, "email"), "local", id, "Local", now, now, nullptr, 0});
        queueAndAudit(store, workspaceId, "customer", id, "create", map, now);
    });
    return map;
}

nlohmann::ordered_json updateReactCustomer(SQLiteTaskStore& store, const nlohmann::json& input,
                                           const std::string& workspaceId) {
    const std::string id = react::text(input, "id").value_or("");
    const std::string name = trimmed(react::text(input, "display_name").value_or(""));
    if (id.empty() || name.empty()) throw Error::invalidField("customer");
    auto customers = store.listCustomers(workspaceId, true);
    if (std::none_of(customers.begin(), customers.end(), [&](const CustomerRecord& c) { return c.id == id; })) {
        throw Error::invalidField("id");
    }
    const std::string now = currentUTCTimeText();
    store.transaction([&] {
        auto& db = store.database();
        db.run("update customers set display_name=?,company=?,phone=?,email=?,updated_at=?,revision=revision+1 "
               "where id=? and workspace_id=? and deleted_at is null;",
               {name, react::textOrNull(input, "company"), react::textOrNull(input, "phone"),
                react::textOrNull(input, "email"), now, id, workspaceId});
        if (db.changes() != 1) throw Error::invalidField("id");
        queueAndAudit(store, workspaceId, "customer", id, "update", customerReactRow(store, id, workspaceId), now);
    });
    return customerReactRow(store, id, workspaceId);
}

nlohmann::ordered_json archiveReactCustomer(SQLiteTaskStore& store, const std::string& id,
                                            const std::string& workspaceId) {
    return archiveReactEntity(store, "customers", "customer", id, workspaceId);
}

nlohmann::ordered_json archiveReactMessage(SQLiteTaskStore& store, const std::string& id,
                                           const std::string& workspaceId) {
    return archiveReactEntity(store, "messages", "message", id, workspaceId);
}

nlohmann::ordered_json createReactMessage(SQLiteTaskStore& store, const nlohmann::json& input,
                                          const std::string& workspaceId) {
    const std::string senderType = react::text(input, "sender_type").value_or("");
    if (senderType != "customer" && senderType != "me" && senderType != "system") {
        throw Error::invalidField("sender_type");
    }
    const std::string id = newIdentifier("msg_");
    const std::string now = currentUTCTimeText();
    const std::string sentAt = react::text(input, "sent_at").value_or(now);
    const std::string conversationId = react::text(input, "conversation_id").value_or("local");
    const std::string bodyText = react::text(input, "body_text").value_or("");

    nlohmann::ordered_json map;
    map["id"] = id;
    map["workspace_id"] = workspaceId;
    map["customer_id"] = react::valueOrNull(input, "customer_id");
    map["conversation_id"] = conversationId;
    map["source"] = "local";
    map["external_id"] = id;
    map["sender_type"] = senderType;
    map["sender_id"] = react::valueOrNull(input, "sender_id");
    map["body_text"] = bodyText;
    map["body_json"] = react::valueOrNull(input, "body_json");
    map["sent_at"] = sentAt;
    map["imported_at"] = now;
    map["deleted_at"] = nullptr;
    map["revision"] = 0;

    store.transaction([&] {
        store.ensureWorkspace(workspaceId, now);
        // A customer the workspace does not hold is the caller's field error,
        // not a foreign-key text from SQLite.
        if (auto customerId = react::text(input, "customer_id");
            customerId && store.database().int64("select count(*) from customers where id=? and workspace_id=?;",
                                                  {*customerId, workspaceId}) == 0) {
            throw Error::invalidField("customer_id");
        }
        store.database().run(
            "insert into messages(id,workspace_id,customer_id,conversation_id,source,external_id,sender_type,"
            "sender_id,body_text,body_json,sent_at,imported_at,deleted_at,revision) "
            "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
            {id, workspaceId, react::textOrNull(input, "customer_id"), conversationId, "local", id, senderType,
             react::textOrNull(input, "sender_id"), bodyText, react::textOrNull(input, "body_json"), sentAt, now,
             nullptr, 0});
        queueAndAudit(store, workspaceId, "message", id, "create", map, now);
    });
    return map;
}

}  // namespace corvelane
