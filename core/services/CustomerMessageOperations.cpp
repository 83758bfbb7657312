/*
 * Creates, updates and archives customers, and creates and archives messages, each write inside
 * one store transaction. Bad input is raised as a field error, mostly before the transaction
 * opens. A create returns the JSON map it also hands to the insert, while an update or archive
 * reads the row back afterwards and so answers with the stored state. Each operation reads the
 * clock once, so the timestamps it sets itself agree.
 */
#include "core/services/CustomerMessageOperations.h"

#include "core/services/ReactInput.h"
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

// The name is a parameter because the callers have already trimmed it and refused an empty one.
// The other fields are filled by position, all from the same helper, so a swapped pair would still
// compile.
CustomerContactFields contactFields(const nlohmann::json& input, const std::string& name) {
    return {name, react::textOrNull(input, "company"), react::textOrNull(input, "phone"),
            react::textOrNull(input, "email")};
}

// Shared by both archive calls. The table name is held to two values because it also decides which
// row reader builds the answer; an empty id gives the same "id" error as another table name.
nlohmann::ordered_json archiveReactEntity(SQLiteTaskStore& store, const std::string& table, const std::string& id,
                                          const std::string& workspaceId, const CorvelaneClock& clock) {
    if ((table != "customers" && table != "messages") || id.empty()) throw Error::invalidField("id");
    const std::string now = clock.nowISO8601();
    store.transaction([&] { archiveLiveCustomerOrMessage(store, table, id, workspaceId, now); });
    // Read once the transaction is over, so the answer reflects the archived row.
    return table == "customers" ? customerReactRow(store, id, workspaceId) : messageReactRow(store, id, workspaceId);
}

}  // namespace

nlohmann::ordered_json createReactCustomer(SQLiteTaskStore& store, const nlohmann::json& input,
                                           const std::string& workspaceId, const CorvelaneClock& clock) {
    // A name of blanks alone trims to nothing and is refused like a missing one.
    const std::string name = trimmed(react::text(input, "display_name").value_or(""));
    if (name.empty()) throw Error::invalidField("display_name");
    const std::string id = newIdentifier("cus_");
    const std::string now = clock.nowISO8601();

    nlohmann::ordered_json map;
    map["id"] = id;
    map["workspace_id"] = workspaceId;
    map["display_name"] = name;
    // The map reads these through valueOrNull, while contactFields uses textOrNull for the
    // columns; a change to how one treats the input does not reach the other.
    map["company"] = react::valueOrNull(input, "company");
    map["phone"] = react::valueOrNull(input, "phone");
    map["email"] = react::valueOrNull(input, "email");
    map["source"] = "local";
    // A locally made customer has its own id as external id.
    map["external_id"] = id;
    map["source_ref"] = "Local";
    map["created_at"] = now;
    map["updated_at"] = now;
    map["deleted_at"] = nullptr;
    map["revision"] = 0;

    store.transaction([&] {
        // The workspace comes first because the new row refers to it.
        store.ensureWorkspace(workspaceId, now);
        insertLocalCustomer(store, id, workspaceId, contactFields(input, name), map, now);
    });
    return map;
}

nlohmann::ordered_json updateReactCustomer(SQLiteTaskStore& store, const nlohmann::json& input,
                                           const std::string& workspaceId, const CorvelaneClock& clock) {
    const std::string id = react::text(input, "id").value_or("");
    const std::string name = trimmed(react::text(input, "display_name").value_or(""));
    if (id.empty() || name.empty()) throw Error::invalidField("customer");
    auto customers = store.listCustomers(workspaceId, true);
    // Turns an unknown id into a field error before any write. For a workspace with no customers
    // none_of is true, so the update is refused there too.
    if (std::none_of(customers.begin(), customers.end(), [&](const CustomerRecord& c) { return c.id == id; })) {
        throw Error::invalidField("id");
    }
    const std::string now = clock.nowISO8601();
    store.transaction([&] {
        updateLiveCustomer(store, id, workspaceId, contactFields(input, name), now);
    });
    // Read back rather than built from the input, since the input does not carry the fields the
    // update leaves alone.
    return customerReactRow(store, id, workspaceId);
}

nlohmann::ordered_json archiveReactCustomer(SQLiteTaskStore& store, const std::string& id,
                                            const std::string& workspaceId, const CorvelaneClock& clock) {
    return archiveReactEntity(store, "customers", id, workspaceId, clock);
}

nlohmann::ordered_json archiveReactMessage(SQLiteTaskStore& store, const std::string& id,
                                           const std::string& workspaceId, const CorvelaneClock& clock) {
    return archiveReactEntity(store, "messages", id, workspaceId, clock);
}

nlohmann::ordered_json createReactMessage(SQLiteTaskStore& store, const nlohmann::json& input,
                                          const std::string& workspaceId, const CorvelaneClock& clock) {
    const std::string senderType = react::text(input, "sender_type").value_or("");
    // The comparison is exact: "Me" is refused, and so is a missing type, which reads as empty.
    if (senderType != "customer" && senderType != "me" && senderType != "system") {
        throw Error::invalidField("sender_type");
    }
    const std::string id = newIdentifier("msg_");
    const std::string now = clock.nowISO8601();
    // Falls back to the time of creation; a sent_at from the caller is used as given, while
    // imported_at below is always the present time.
    const std::string sentAt = react::text(input, "sent_at").value_or(now);
    // Messages without a conversation id all share the conversation "local".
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
            customerId && store.reads().int64("select count(*) from customers where id=? and workspace_id=?;",
                                                  {*customerId, workspaceId}) == 0) {
            throw Error::invalidField("customer_id");
        }
        // The braces fill the fields by position, and several neighbours are plain strings:
        // swapping conversationId and senderType would compile and store each in the other's
        // place.
        insertLocalMessage(store, id, workspaceId,
                           {react::textOrNull(input, "customer_id"), conversationId, senderType,
                            react::textOrNull(input, "sender_id"), bodyText, react::textOrNull(input, "body_json"),
                            sentAt},
                           map, now);
    });
    return map;
}

}  // namespace corvelane
