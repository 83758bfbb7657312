// Row writes of customers and messages for the web interface's database
// channels, each with its one outbox and one audit row (recordChange), and
// the reply form of their rows. None opens a transaction: callers hold one
// and have done their own checks of the input.
#pragma once

#include "core/store/Records.h"
#include "core/store/SQLiteValue.h"

#include <nlohmann/json.hpp>

#include <string>

namespace corvelane {

class SQLiteTaskStore;

// The reply form of a record: every key present, absent fields null. Pure;
// the web bridge's customer and message rows are these.
nlohmann::ordered_json customerReactRow(const CustomerRecord& customer);
nlohmann::ordered_json messageReactRow(const MessageRecord& message);
// The stored rows in reply form; archived rows are found too. Throw
// invalidField("id") when there is none.
nlohmann::ordered_json customerReactRow(SQLiteTaskStore& store, const std::string& id,
                                        const std::string& workspaceId);
nlohmann::ordered_json messageReactRow(SQLiteTaskStore& store, const std::string& id,
                                       const std::string& workspaceId);

// The changeable fields of a customer as stored (absent ones NULL).
struct CustomerContactFields {
    std::string displayName;
    SQLiteValue company;
    SQLiteValue phone;
    SQLiteValue email;
};

// Inserts a local customer (source "local", external id = id, source ref
// "Local", revision 0) and records "create" with `payload`.
void insertLocalCustomer(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                         const CustomerContactFields& fields, const nlohmann::ordered_json& payload,
                         const std::string& now);
// Rewrites a live customer's contact fields at revision + 1 and records
// "update" with the row as stored; invalidField("id") when no live row of
// that id is in the workspace.
void updateLiveCustomer(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                        const CustomerContactFields& fields, const std::string& now);
// Soft-deletes a live customer (updated_at kept) or message at revision + 1
// and records "delete" with the row as stored; invalidField("id") when no
// live row of that id is in the workspace, or for another table.
void archiveLiveCustomerOrMessage(SQLiteTaskStore& store, const std::string& table, const std::string& id,
                                  const std::string& workspaceId, const std::string& now);

// The fields of a new local message as stored.
struct LocalMessageFields {
    SQLiteValue customerId;
    std::string conversationId;
    std::string senderType;
    SQLiteValue senderId;
    std::string bodyText;
    SQLiteValue bodyJSON;
    std::string sentAt;
};
// Inserts a local message (source "local", external id = id, imported at
// `now`, revision 0) and records "create" with `payload`.
void insertLocalMessage(SQLiteTaskStore& store, const std::string& id, const std::string& workspaceId,
                        const LocalMessageFields& fields, const nlohmann::ordered_json& payload,
                        const std::string& now);

}  // namespace corvelane
