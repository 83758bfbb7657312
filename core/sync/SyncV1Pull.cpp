/*
 * Converts a pull response between JSON and its struct, handing each entry of the change list to
 * SyncV1Change.
 */
#include "core/sync/SyncV1Pull.h"

#include "core/sync/WireCoding.h"

namespace corvelane {

SyncV1PullResponse SyncV1PullResponse::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    SyncV1PullResponse response;
    response.protocolVersion = reader.requiredInteger("protocol_version");
    response.serverTime = reader.requiredText("server_time");
    response.workspaceId = reader.optionalText("workspace_id");
    response.remoteCursor = reader.optionalText("remote_cursor");
    // The key is required, so a response without changes still has to carry a list.
    response.changes = reader.requiredList<SyncV1Change>("changes");
    return response;
}

nlohmann::json SyncV1PullResponse::toJSON() const {
    nlohmann::json object = {
        {"protocol_version", protocolVersion},
        {"server_time", serverTime},
        {"changes", wire::listJSON(changes)},
    };
    // Absent workspace and cursor leave no key, which optionalText reads back as absent.
    wire::writeOptional(object, "workspace_id", workspaceId);
    wire::writeOptional(object, "remote_cursor", remoteCursor);
    return object;
}

}  // namespace corvelane
