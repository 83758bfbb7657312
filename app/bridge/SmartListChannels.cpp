// The smart-list write channels: lists created, changed and archived through
// the gateway, task memberships and exclusions through the gateway, note
// memberships, note exclusions and a note's atom references through the
// store. Only the atom-reference replace answers with an affected envelope;
// the others answer with their row or the store's object.
#include "app/bridge/AffectedItems.h"
#include "app/bridge/BridgeRows.h"
#include "app/bridge/DatabaseChannelTable.h"
#include "app/bridge/PayloadReaders.h"
#include "core/services/SmartListNoteMembers.h"
#include "core/services/SmartListWrites.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"

namespace corvelane {

namespace {

using Json = nlohmann::json;
using BridgePayload::inputPayload;
using BridgePayload::optionalString;
using BridgePayload::string;

// A key whose value is null counts as present. The update channel relies on this to tell a field
// to be cleared from one to be left alone.
bool has(const Json& input, const char* key) { return input.is_object() && input.contains(key); }

// Returns a copy. A key holding null gives an optional that holds a null Json; only a missing key
// gives nullopt.
std::optional<Json> value(const Json& input, const char* key) {
    if (!has(input, key)) return std::nullopt;
    return input.at(key);
}

// Present: set to the key's text, or cleared when that reads as nothing.
FieldChange<std::string> textChange(const Json& input, const char* key) {
    if (!has(input, key)) return std::nullopt;
    // in_place fills the outer level even when the inner text is empty. So {"color":"red"} sets
    // the colour, while {} returned nullopt above and leaves it alone.
    return FieldChange<std::string>(std::in_place, optionalString(input, key));
}

// Creates the list through the gateway and builds the reply from the record that comes back,
// without reading the store again.
Json create(BridgeStoreContext& context, const std::string&, const Json& payload) {
    const Json& input = inputPayload(payload);
    const std::string name = string(input, "name");
    // The "filters" key is read twice, once into the parsed filters and once as text, and
    // createSmartList receives both forms.
    const SmartListFilters filters = BridgePayload::filters(value(input, "filters"));
    const std::optional<std::string> filtersJSON = optionalString(input, "filters");
    // The page writes the operator in lower case; anything else joins with "and".
    const SmartListOperator op = string(input, "operator") == "or" ? SmartListOperator::or_ : SmartListOperator::and_;
    const std::optional<Json> pinnedValue = value(input, "pinned");
    // Only a JSON true pins the list; 1, "true" and a missing key all give false. The type test
    // must come first, since get<bool>() throws on a value that is not a boolean.
    const bool pinned = pinnedValue && pinnedValue->is_boolean() && pinnedValue->get<bool>();
    // A list sent without a `manual_order` is created with order 0.
    const SmartListRecord list = createSmartList(
        context.gateway, name, filters, filtersJSON, op, pinned, optionalString(input, "parent_id"),
        BridgePayload::optionalDouble(input, "manual_order").value_or(0), optionalString(input, "icon_key"),
        optionalString(input, "note_filters"), optionalString(input, "color"),
        BridgePayload::optionalInt(input, "color_priority"), context.workspaceId);
    return BridgeRows::smartListRow(list);
}

// A partial change: a key missing from the input leaves its part of the patch unset. The text
// fields, the colour priority and the filters have a second level, which tells "clear" from "leave
// alone".
Json update(BridgeStoreContext& context, const std::string&, const Json& payload) {
    const Json& input = inputPayload(payload);
    SmartListFieldPatch patch;
    // Only whether "pinned_at" reads as a text counts; the text itself is not passed on. Without
    // the key, `patch.pinned` stays unset.
    if (has(input, "pinned_at")) patch.pinned = optionalString(input, "pinned_at").has_value();
    // There is no presence test here, so a `manual_order` that reads as no number is the same as
    // none at all: the order can be changed but not cleared.
    patch.order = BridgePayload::optionalDouble(input, "manual_order");
    patch.parentId = textChange(input, "parent_id");
    patch.iconKey = textChange(input, "icon_key");
    patch.noteFilters = textChange(input, "note_filters");
    patch.color = textChange(input, "color");
    if (has(input, "color_priority")) {
        // emplace sets the outer level even when no number is read, which makes a present but
        // empty priority a request to clear it.
        patch.colorPriority.emplace(BridgePayload::optionalInt(input, "color_priority"));
    }
    FieldChange<std::string> filtersJSON;
    if (has(input, "filters")) {
        // An explicit null sets the change with nothing in it, while a missing key never gets here
        // and leaves `filtersJSON` unset.
        filtersJSON.emplace(input.at("filters").is_null() ? std::nullopt : optionalString(input, "filters"));
    }
    const std::optional<SmartListOperator> op = smartListOperatorFromRawValue(string(input, "operator"));
    return BridgeRows::smartListRow(updateSmartList(context.gateway, string(input, "id"),
                                                    optionalString(input, "name"), std::nullopt, filtersJSON, op,
                                                    patch, context.workspaceId));
}

// Archives first, then looks the list up again for the reply. The lookup passes true to include
// archived lists, as the row wanted has just become one.
Json archive(BridgeStoreContext& context, const std::string&, const Json& payload) {
    const std::string id = string(inputPayload(payload), "id");
    archiveSmartList(context.gateway, id, context.workspaceId);
    for (const auto& list : context.store.listSmartLists(context.workspaceId, true)) {
        if (list.id == id) return BridgeRows::smartListRow(list);
    }
    // Reached when no list of the workspace has this id. archiveSmartList has already been called
    // by then.
    throw SQLiteTaskStoreError::invalidField("id");
}

// The four task-membership names are two writes: the task excluded from the
// list, or a plain member of it.
struct MembershipShape {
    const char* channel;
    // The flag written for the task, whichever of the four names was used.
    bool excluded;
    // Whether "manual_order" is read from the input; where it is false, the write gets no order at
    // all.
    bool readsOrder;
};

// Removing a member and adding an exclusion are the same write, both with excluded set. Removing
// an exclusion makes the task a plain member, and differs from adding a member only in that no
// order is read.
constexpr MembershipShape kMemberships[] = {
    {"add_database_smart_list_member", false, true},
    {"remove_database_smart_list_member", true, false},
    {"add_database_smart_list_exclusion", true, false},
    {"remove_database_smart_list_exclusion", false, false},
};

Json replaceAtomRefs(BridgeStoreContext& context, const std::string&, const Json& payload) {
    const Json& input = inputPayload(payload);
    const std::string noteId = string(input, "note_id");
    std::vector<Json> refs;
    // All or nothing: `refs` is filled only from an array made up entirely of objects. [{...}, 5]
    // hands over no entries, just as a missing key does.
    if (const std::optional<Json> given = value(input, "refs"); given && given->is_array()) {
        bool objects = true;
        for (const auto& ref : *given) objects = objects && ref.is_object();
        if (objects) refs.assign(given->begin(), given->end());
    }
    std::vector<Json> all = replaceReactNoteSmartListAtomRefs(context.store, noteId, refs, context.workspaceId,
                                                                   context.gateway.clock());
    // The result can hold references of other notes too, so this note's own are picked out by
    // "source_note_id". They are copied before `all` is moved into the reply below; the other way
    // round there would be nothing left to pick from.
    std::vector<Json> own;
    for (const auto& ref : all) {
        if (string(ref, "source_note_id") == noteId) own.push_back(ref);
    }
    // The reply carries the full result under "refs" and this note's references as the affected
    // set, which is included even when it is empty.
    return AffectedItems::withAffected(
        Json{{"refs", std::move(all)}},
        {AffectedItems::affectedSet("smart_list_atom_ref_set", noteId, std::move(own))}, context.workspaceId);
}

}  // namespace

void addSmartListChannels(DatabaseChannelTable& table) {
    table.add("create_database_smart_list", create);
    table.add("update_database_smart_list", update);
    table.add("archive_database_smart_list", archive);
    for (const MembershipShape& shape : kMemberships) {
        table.add(shape.channel, [shape](BridgeStoreContext& context, const std::string&, const Json& payload) {
            const Json& input = inputPayload(payload);
            const std::string listId = string(input, "list_id");
            const std::string taskId = string(input, "task_id");
            const std::optional<double> order =
                shape.readsOrder ? BridgePayload::optionalDouble(input, "manual_order") : std::nullopt;
            setSmartListMembership(context.gateway, listId, taskId, shape.excluded, order, context.workspaceId);
            // The row is built from the values just written, not read back from the store.
            return BridgeRows::smartListMemberRow(listId, taskId, shape.excluded, order, context.gateway.clock());
        });
    }
    // Two passes register four names, the add pair and then the remove pair. The handlers capture
    // the flag by value, because the loop variable is gone by the time they run.
    for (const bool attached : {true, false}) {
        table.add(attached ? "add_database_smart_list_note_member" : "remove_database_smart_list_note_member",
                  [attached](BridgeStoreContext& context, const std::string&, const Json& payload) {
                      const Json& input = inputPayload(payload);
                      // The order is read for adding and removing alike, unlike the task channels.
                      // The write goes to the store, and the gateway supplies only its clock.
                      return setReactSmartListNoteMember(context.store, string(input, "list_id"),
                                                         string(input, "note_id"),
                                                         BridgePayload::optionalDouble(input, "manual_order"),
                                                         context.workspaceId, attached, context.gateway.clock());
                  });
        table.add(attached ? "add_database_smart_list_note_exclusion" : "remove_database_smart_list_note_exclusion",
                  [excluded = attached](BridgeStoreContext& context, const std::string&, const Json& payload) {
                      const Json& input = inputPayload(payload);
                      // Note exclusions have a write of their own, separate from note membership,
                      // whereas a task's membership and exclusion are one flag of a single write.
                      return setReactSmartListNoteExclusion(context.store, string(input, "list_id"),
                                                            string(input, "note_id"), context.workspaceId, excluded,
                                                            context.gateway.clock());
                  });
    }
    table.add("replace_note_smart_list_atom_refs", replaceAtomRefs);
}

}  // namespace corvelane
