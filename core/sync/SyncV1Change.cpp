/*
 * Converts one sync change between JSON and its struct, reading and writing the same five keys.
 * The reader is given the path along with the node, so errors can name the place.
 */
#include "core/sync/SyncV1Change.h"

#include "core/sync/WireCoding.h"

namespace corvelane {

SyncV1Change SyncV1Change::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    SyncV1Change change;
    change.entityType = reader.requiredText("entity_type");
    change.entityId = reader.requiredText("entity_id");
    change.operation = reader.requiredText("operation");
    change.payload = reader.requiredObject("payload");
    change.sequence = reader.optionalInteger("sequence");
    return change;
}

nlohmann::json SyncV1Change::toJSON() const {
    nlohmann::json object = {
        {"entity_type", entityType},
        {"entity_id", entityId},
        {"operation", operation},
        {"payload", JSONValue::toJSON(payload)},
    };
    // Kept out of the initializer so that an absent sequence leaves no key.
    wire::writeOptional(object, "sequence", sequence);
    return object;
}

}  // namespace corvelane
