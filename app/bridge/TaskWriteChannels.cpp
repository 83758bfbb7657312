// The task, customer and message write channels. Task writes reply their
// row in the affected envelope; customer and message writes, and the purge,
// reply the store's own object.
#include "app/bridge/AffectedItems.h"
#include "app/bridge/BridgeRows.h"
#include "app/bridge/DatabaseChannelTable.h"
#include "app/bridge/PayloadReaders.h"
#include "app/bridge/TaskWriteOperations.h"
#include "core/services/CustomerMessageOperations.h"
#include "core/services/PurgeAndReset.h"
#include "core/store/WriteGateway.h"

namespace corvelane {

namespace {

using Json = nlohmann::json;

// The page's default title for a task made from a message.
constexpr const char* kFromMessageTitle = "来自消息";

// `archived` is the caller's statement about the write it has just made; it is not read from the
// record, so a new caller has to pass the value that matches its operation.
Json taskEnvelope(const BridgeStoreContext& context, const TaskRecord& task, bool archived) {
    Json row = BridgeRows::taskRow(task);
    // The item takes a copy of `row`, and its id is read from it as well, so it must be complete
    // before `row` is moved into the envelope below.
    Json item = {{"entity_type", "task"},
                 {"id", BridgePayload::string(row, "id")},
                 {"deleted", false},
                 {"archived", archived},
                 {"row", row}};
    return AffectedItems::withAffected(std::move(row), {std::move(item)}, context.workspaceId);
}

// Both create channels end in the same createTask. The payload is copied rather than referenced
// because the default title may have to be written into it.
Json create(BridgeStoreContext& context, const std::string& channel, const Json& payload) {
    Json input = BridgePayload::inputPayload(payload);
    // Only the message channel fills in a title, and only when the reader finds none; a plain
    // create passes its input on unchanged.
    if (channel == "create_database_task_from_message" && !BridgePayload::optionalString(input, "title")) {
        // Assigning by key throws on a JSON list or scalar, so an input that is not an object is
        // replaced first. The task is then created from the default title alone.
        if (!input.is_object()) input = Json::object();
        input["title"] = kFromMessageTitle;
    }
    return taskEnvelope(context, TaskWriteOperations::createTask(context.gateway, context.workspaceId, input), false);
}

// Takes the payload as it arrived, because the list sits under its "inputs" key, and replies with
// bare rows instead of an affected envelope. A missing or malformed list gives an empty reply, not
// an error.
Json updateMany(BridgeStoreContext& context, const Json& payload) {
    Json rows = Json::array();
    if (!payload.is_object()) return rows;
    auto inputs = payload.find("inputs");
    if (inputs == payload.end() || !inputs->is_array()) return rows;
    // All elements are checked before the first write. With inputs [{"id": "a"}, 5] the reply is
    // empty and task a is left untouched; checking inside the write loop would have updated it
    // already.
    for (const auto& input : *inputs) {
        if (!input.is_object()) return Json::array();
    }
    // Rows are pushed in the order of the inputs, so the page can match them by position. An edit
    // that throws ends the call, and no rows are returned.
    for (const auto& input : *inputs) {
        rows.push_back(BridgeRows::taskRow(
            TaskWriteOperations::updateTask(context.store, context.gateway, context.workspaceId, input)));
    }
    return rows;
}

// Archives unless the channel is exactly the restore name. The same flag, inverted, becomes the
// `archived` mark of the reply, so the two cannot disagree.
Json archiveOrRestore(BridgeStoreContext& context, const std::string& channel, const Json& payload) {
    const bool restore = channel == "restore_database_task";
    const std::string id = BridgePayload::string(BridgePayload::inputPayload(payload), "id");
    return taskEnvelope(context,
                        TaskWriteOperations::archiveTask(context.store, context.gateway, context.workspaceId, id,
                                                         restore),
                        !restore);
}

std::string inputId(const Json& payload) { return BridgePayload::string(BridgePayload::inputPayload(payload), "id"); }

}  // namespace

void addTaskWriteChannels(DatabaseChannelTable& table) {
    table.add("create_database_task", create);
    table.add("create_database_task_from_message", create);
    table.add("update_database_task", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        return taskEnvelope(context,
                            TaskWriteOperations::updateTask(context.store, context.gateway, context.workspaceId,
                                                            BridgePayload::inputPayload(payload)),
                            false);
    });
    // Unlike its neighbours, this channel hands over the whole payload, not the result of
    // inputPayload.
    table.add("update_database_tasks",
              [](BridgeStoreContext& context, const std::string&, const Json& payload) {
                  return updateMany(context, payload);
              });
    // The restore name is also compared as text in archiveOrRestore, so both places have to change
    // together.
    table.add("archive_database_task", archiveOrRestore);
    table.add("restore_database_task", archiveOrRestore);
    // The purge is told the table and the entity type as separate words, "tasks" and "task", and
    // of the payload it receives only the id.
    table.add("purge_database_task", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        return purgeReactArchivedEntity(context.store, "tasks", "task", inputId(payload), context.workspaceId, context.gateway.clock());
    });
    table.add("create_database_customer", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        return Json(createReactCustomer(context.store, BridgePayload::inputPayload(payload), context.workspaceId, context.gateway.clock()));
    });
    // Create and update pass the page's whole input to the service, whereas the archive channels
    // extract the id first.
    table.add("update_database_customer", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        return Json(updateReactCustomer(context.store, BridgePayload::inputPayload(payload), context.workspaceId, context.gateway.clock()));
    });
    table.add("archive_database_customer", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        return Json(archiveReactCustomer(context.store, inputId(payload), context.workspaceId, context.gateway.clock()));
    });
    table.add("create_database_message", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        return Json(createReactMessage(context.store, BridgePayload::inputPayload(payload), context.workspaceId, context.gateway.clock()));
    });
    table.add("archive_database_message", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        return Json(archiveReactMessage(context.store, inputId(payload), context.workspaceId, context.gateway.clock()));
    });
}

}  // namespace corvelane
