// The task writes behind the page's task channels: a loosely typed payload
// turned into a fixed sequence of gateway writes, each made with the
// revision the write before it returned. The writes of an update are each
// their own transaction: a later failure leaves the earlier writes in place;
// the page is told the failure and starts again from what is stored. The
// writes of a creation share one transaction, so a creation that fails
// leaves no task.
//
// Stateless; called on the bridge's database queue, which owns the store.
#pragma once

#include "core/store/Records.h"

#include <nlohmann/json.hpp>

#include <string>

namespace corvelane {

class SQLiteTaskStore;
class WriteGateway;

namespace TaskWriteOperations {

// The creation, the field update when a field key gave a value, then the
// reminder write, in one store transaction: any failure rolls all of them
// back. A source outside the field-editable ones with a field given is
// refused (readOnlySource) before anything is written.
TaskRecord createTask(WriteGateway& gateway, const std::string& workspaceId, const nlohmann::json& input);

// Fields (always written), status, reminders, source reference, manual
// order. invalidField("id") when the id names no task, archived ones included.
TaskRecord updateTask(SQLiteTaskStore& store, WriteGateway& gateway, const std::string& workspaceId,
                      const nlohmann::json& input);

// One reminder write when any reminder key holds a value; else `task` as it is.
TaskRecord applyReminderFields(WriteGateway& gateway, const std::string& workspaceId, const TaskRecord& task,
                               const nlohmann::json& input);

TaskRecord archiveTask(SQLiteTaskStore& store, WriteGateway& gateway, const std::string& workspaceId,
                       const std::string& id, bool restore);

}  // namespace TaskWriteOperations

}  // namespace corvelane
