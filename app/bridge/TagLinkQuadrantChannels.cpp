// The tag, link and quadrant write channels. Each answers with the affected
// envelope around what was written (or, for a removal, what was removed) and
// one item naming the touched entity, so the page patches its copies.
// Identifiers are passed on as the page sent them; emptiness is the store's
// and the gateway's to refuse.
#include "app/bridge/AffectedItems.h"
#include "app/bridge/BridgeRows.h"
#include "app/bridge/DatabaseChannelTable.h"
#include "app/bridge/PayloadReaders.h"
#include "core/services/EntityLinks.h"
#include "core/services/TaskQuadrants.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/WriteGateway.h"

namespace corvelane {

namespace {

using Json = nlohmann::json;
using BridgePayload::inputPayload;
using BridgePayload::string;

// Builds the single entry of the affected list. `archived` is fixed to false because none of the
// channels in this table archives anything.
Json item(const std::string& entityType, const std::string& id, bool deleted, Json row) {
    return {{"entity_type", entityType}, {"id", id}, {"deleted", deleted}, {"archived", false}, {"row", std::move(row)}};
}

// `base` with one item of `entityType`: the written row when `deleted` is
// false, null when the entity is gone.
Json envelope(const BridgeStoreContext& context, Json base, const std::string& entityType, const std::string& id,
              bool deleted) {
    // The row is copied out of `base` before the next statement moves `base` away. A written
    // entity therefore appears twice in the reply, once as the base and once inside the item.
    Json row = deleted ? Json(nullptr) : base;
    return AffectedItems::withAffected(std::move(base), {item(entityType, id, deleted, std::move(row))},
                                       context.workspaceId);
}

// `idKey` names the field of the written row that identifies the entity: "id" for tags, entity
// tags and links, but "task_id" for a quadrant placement.
Json written(const BridgeStoreContext& context, Json base, const std::string& entityType, const char* idKey) {
    // The id is read in a statement of its own because the order in which arguments are evaluated
    // is not fixed: inside the call below, `base` could already have been moved from.
    const std::string id = string(base, idKey);
    return envelope(context, std::move(base), entityType, id, false);
}

Json createTag(BridgeStoreContext& context, const std::string&, const Json& payload) {
    const Json& input = inputPayload(payload);
    const TagRecord tag = context.gateway.createTag(string(input, "name"), context.workspaceId,
                                                    BridgePayload::optionalString(input, "color"));
    return written(context, BridgeRows::tagRow(tag), "tag", "id");
}

// The gateway writes the attachment first, and the reply row is then built from the store together
// with the page's own input. With the two steps swapped, the row would be built before the
// attachment exists.
Json tagEntity(BridgeStoreContext& context, const std::string&, const Json& payload) {
    const Json& input = inputPayload(payload);
    context.gateway.attachTag(string(input, "tag_id"), string(input, "entity_type"), string(input, "entity_id"),
                              context.workspaceId);
    return written(context, BridgeRows::entityTagRow(context.store, context.workspaceId, input, context.gateway.clock()), "entity_tag", "id");
}

// The page names the attachment by its row id, but detachTag wants the tag, the entity type and
// the entity id. The workspace's list is searched to translate one into the other, and an id it
// does not hold is refused as an invalid field.
Json removeEntityTag(BridgeStoreContext& context, const std::string&, const Json& payload) {
    const std::string id = string(inputPayload(payload), "id");
    for (auto& row : context.store.listEntityTags(context.workspaceId)) {
        if (string(row, "id") != id) continue;
        context.gateway.detachTag(string(row, "tag_id"), string(row, "entity_type"), string(row, "entity_id"),
                                  context.workspaceId);
        // The row was read before the detach, so the reply can still show what was removed. Moving
        // it out of the list is fine because the loop ends here.
        return envelope(context, std::move(row), "entity_tag", id, true);
    }
    throw SQLiteTaskStoreError::invalidField("id");
}

// Describes one link channel: which payload keys hold the two ids, which entity types they stand
// for, and the relation to store. The strings are literals, so copies of this struct stay valid
// for as long as the program runs.
struct LinkShape {
    const char* channel;
    const char* fromKey;
    const char* fromType;
    const char* toKey;
    const char* toType;
    const char* relation;
};

// A new kind of link needs only a row here. For link_database_notes, a payload with note_id "a"
// and related_note_id "b" links note a to note b as "related-to"; the second key has its own name
// because both ends are notes.
constexpr LinkShape kLinks[] = {
    {"link_database_task_customer", "task_id", "task", "customer_id", "customer", "assigned-customer"},
    {"link_database_note_task", "note_id", "note", "task_id", "task", "related-to"},
    {"link_database_note_customer", "note_id", "note", "customer_id", "customer", "related-to"},
    {"link_database_message_note", "message_id", "message", "note_id", "note", "related-to"},
    {"link_database_notes", "note_id", "note", "related_note_id", "note", "related-to"},
};

}  // namespace

void addTagLinkQuadrantChannels(DatabaseChannelTable& table) {
    table.add("create_database_tag", createTag);
    table.add("tag_database_entity", tagEntity);
    table.add("remove_database_entity_tag", removeEntityTag);
    for (const LinkShape& link : kLinks) {
        // Each handler captures its own copy of the table row, so one body serves all the link
        // channels and does not depend on the loop variable.
        table.add(link.channel, [link](BridgeStoreContext& context, const std::string&, const Json& payload) {
            const Json& input = inputPayload(payload);
            return written(context,
                           Json(linkReactEntities(context.store, link.fromType, string(input, link.fromKey),
                                                  link.toType, string(input, link.toKey), link.relation,
                                                  context.workspaceId, context.gateway.clock())),
                           "link", "id");
        });
    }
    table.add("unlink_database_link", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        // The reply of the unlink is the base, and the item's id comes from it rather than from
        // the payload, so the item names the link that the store reports as removed.
        Json removed(unlinkReactLink(context.store, inputPayload(payload), context.workspaceId, context.gateway.clock()));
        const std::string id = string(removed, "id");
        return envelope(context, std::move(removed), "link", id, true);
    });
    table.add("set_database_task_quadrant", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        const Json& input = inputPayload(payload);
        // A placement is identified by its task, hence "task_id" as the id key. `manual_order` is
        // passed on as an optional, which leaves a missing order to the service.
        return written(context,
                       Json(setReactTaskQuadrant(context.store, string(input, "task_id"), string(input, "quadrant"),
                                                 BridgePayload::optionalDouble(input, "manual_order"),
                                                 context.workspaceId, context.gateway.clock())),
                       "task_quadrant", "task_id");
    });
    table.add("remove_database_task_quadrant",
              [](BridgeStoreContext& context, const std::string&, const Json& payload) {
                  // The page removes the placement of the task it named, whatever the store's reply holds.
                  const std::string taskId = string(inputPayload(payload), "task_id");
                  // The base is the store's reply, while the item carries the requested task id
                  // and a null row.
                  return envelope(context, Json(removeReactTaskQuadrant(context.store, taskId, context.workspaceId,
                                                                          context.gateway.clock())),
                                  "task_quadrant", taskId, true);
              });
}

}  // namespace corvelane
