// The documents that describe a changed task or note to the sync service.
// They are written into sync_outbox.payload_json and the audit log and sent on
// the wire, so their keys and value forms are a persisted format: every key is
// always present (JSON null when the field is absent) and the JSON writer
// serialises them with sorted keys. Graph-row payloads are built from the row
// itself by SQLiteTaskStore::graphPayload. Pure functions, any thread.
#pragma once

#include "core/store/Records.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace corvelane {

// 24 keys; "status" is "completed" or "open", `manual_order` a number.
nlohmann::json syncPayload(const TaskRecord& task);
// canonicalJSON(syncPayload(task)), written without building the object.
std::string syncPayloadText(const TaskRecord& task);
// 16 keys; `external_id` repeats the id, `kind` is "manual", `body_json`,
// `imported_path` and `purged_at` are null, `created_by_type` defaults "user".
nlohmann::json syncPayload(const NoteRecord& note);

}  // namespace corvelane
