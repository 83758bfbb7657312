// Creating, changing and archiving customers and the messages exchanged with
// them, for the web interface's database channels. Every write runs in one
// store transaction with one audit row and one pending outbox row; replies
// keep the key order the interface reads. Called on the owner's thread of
// the store (the bridge's database queue).
#pragma once

#include "core/base/Clock.h"

#include "core/store/CustomerMessageWrites.h"
#include "core/store/Records.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace corvelane {

class SQLiteTaskStore;

// Throws invalidField("display_name") for a blank name.
nlohmann::ordered_json createReactCustomer(SQLiteTaskStore& store, const nlohmann::json& input,
                                           const std::string& workspaceId, const CorvelaneClock& clock);
// Replaces name, company, phone and email of a live customer. Throws
// invalidField("customer") for an empty id or name, invalidField("id") when
// no live customer of that id exists.
nlohmann::ordered_json updateReactCustomer(SQLiteTaskStore& store, const nlohmann::json& input,
                                           const std::string& workspaceId, const CorvelaneClock& clock);
nlohmann::ordered_json archiveReactCustomer(SQLiteTaskStore& store, const std::string& id,
                                            const std::string& workspaceId, const CorvelaneClock& clock);
// Throws invalidField("sender_type") unless it is "customer", "me" or "system".
nlohmann::ordered_json createReactMessage(SQLiteTaskStore& store, const nlohmann::json& input,
                                          const std::string& workspaceId, const CorvelaneClock& clock);
nlohmann::ordered_json archiveReactMessage(SQLiteTaskStore& store, const std::string& id,
                                           const std::string& workspaceId, const CorvelaneClock& clock);

// customerReactRow and messageReactRow (the reply form) come with the store's
// row writes.

}  // namespace corvelane
