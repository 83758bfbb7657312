// The note write channels: create, update, purge, the two graph saves, the
// note made for a task and the image pasted into a note. Every write goes through the gateway so it
// leaves its audit, history and outbox rows.
#include "app/bridge/AffectedItems.h"
#include "app/bridge/BridgeRows.h"
#include "app/bridge/DatabaseChannelTable.h"
#include "app/bridge/NoteImageAttachment.h"
#include "app/bridge/PayloadReaders.h"
#include "core/base/TaskSourceSets.h"
#include "core/services/NoteGraphSave.h"
#include "core/services/PurgeAndReset.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/WriteGateway.h"

namespace corvelane {

namespace {

using Json = nlohmann::json;

// The row and the affected entry come from the same record, so the two always describe the same
// write. The graph patch, task note, purge and image channels shape their replies without this
// helper.
Json noteEnvelope(const BridgeStoreContext& context, const NoteRecord& note) {
    return AffectedItems::withAffected(BridgeRows::noteRow(note, true), {AffectedItems::affectedNoteRow(note)},
                                       context.workspaceId);
}

// Missing, null and empty bodies all become "", so an update whose payload has no "body_markdown"
// passes an empty body on, not the stored one.
std::string body(const Json& input) { return BridgePayload::optionalString(input, "body_markdown").value_or(""); }

// A page that sends its own drafts has already split the tasks out.
bool extractsTasks(const Json& input) {
    if (!input.is_object()) return true;
    auto drafts = input.find("taskDrafts");
    if (drafts == input.end() || !drafts->is_array()) return true;
    // Only a list made up wholly of objects counts as the page's own split. An empty list passes
    // too: {"taskDrafts": []} gives false, while {"taskDrafts": ["x"]} or a missing member gives
    // true.
    for (const auto& draft : *drafts) {
        if (!draft.is_object()) return true;
    }
    return false;
}

// Shared by both graph channels, so they differ only in the shape of the reply. An empty "id"
// arrives as absent, just like a missing one.
NoteRecord graphSave(BridgeStoreContext& context, const Json& input) {
    return saveReactNoteGraph(context.gateway, BridgePayload::optionalString(input, "id"),
                              BridgePayload::string(input, "title"), body(input), context.workspaceId,
                              extractsTasks(input), false, BridgePayload::optionalString(input, "created_by_type"),
                              BridgePayload::optionalString(input, "created_via"));
}

Json create(BridgeStoreContext& context, const std::string&, const Json& payload) {
    // `input` refers into `payload` and is not a copy, so it may be used only while the payload
    // lives.
    const Json& input = BridgePayload::inputPayload(payload);
    // The readers do not fail on a missing title but pass on an empty text; accepting or refusing
    // it is left to the gateway.
    return noteEnvelope(context, context.gateway.createNote(BridgePayload::string(input, "title"), body(input),
                                                            context.workspaceId, false, false,
                                                            BridgePayload::optionalString(input, "created_by_type"),
                                                            BridgePayload::optionalString(input, "created_via")));
}

// The revision handed to the gateway is the one the store holds now, found by id; none is read
// from the payload.
Json update(BridgeStoreContext& context, const std::string&, const Json& payload) {
    const Json& input = BridgePayload::inputPayload(payload);
    const std::string id = BridgePayload::string(input, "id");
    std::optional<std::int64_t> revision;
    // Archived notes are searched too, so their ids are not refused here.
    for (const auto& note : context.store.listNotes(context.workspaceId, true)) {
        if (note.id == id) {
            revision = note.revision;
            break;
        }
    }
    // A missing "id" was read as "" and normally ends here as well, before the gateway is called.
    if (!revision) throw SQLiteTaskStoreError::invalidField("id");
    // The gateway gets the same set of sources that a tag rename tests before it changes a note's
    // body.
    return noteEnvelope(context, context.gateway.updateNote(id, context.workspaceId,
                                                            BridgePayload::string(input, "title"), body(input),
                                                            *revision, false, false, {},
                                                            TaskSourceCatalog::locallyArchivableSources()));
}

}  // namespace

void addNoteWriteChannels(DatabaseChannelTable& table) {
    table.add("create_database_note", create);
    table.add("update_database_note", update);
    // Unlike the other note channels, this one hands the service the store itself and takes only
    // the clock from the gateway.
    table.add("purge_database_note", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        return purgeReactArchivedEntity(context.store, "notes", "note",
                                        BridgePayload::string(BridgePayload::inputPayload(payload), "id"),
                                        context.workspaceId, context.gateway.clock());
    });
    table.add("save_database_note_graph", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        return noteEnvelope(context, graphSave(context, BridgePayload::inputPayload(payload)));
    });
    table.add("save_database_note_graph_patch",
              [](BridgeStoreContext& context, const std::string&, const Json& payload) {
                  // The same save as the channel above, but the row sits under "note" without an
                  // affected list, and "partial" is always false because the whole row is sent.
                  return Json{{"note", BridgeRows::noteRow(graphSave(context, BridgePayload::inputPayload(payload)),
                                                           true)},
                              {"partial", false}};
              });
    table.add("save_database_task_note", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        const Json& input = BridgePayload::inputPayload(payload);
        // The last flag is true here and false in `create`, and the creator fields are not read.
        const NoteRecord note = context.gateway.createNote(BridgePayload::string(input, "title"), body(input),
                                                           context.workspaceId, false, true);
        const std::string taskId = BridgePayload::string(input, "task_id");
        // The link needs the new note's id, so the note is created first. Without a task id the
        // note simply stays unlinked. Each gateway call is its own transaction, so a refused link
        // does not take the note back.
        if (!taskId.empty()) context.gateway.linkTaskNote(taskId, note.id, context.workspaceId);
        // This row shows the note as createNote returned it, before the link was made.
        return BridgeRows::noteRow(note, true);
    });
    table.add("save_note_image_attachment", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        // The image's row is recorded through the store; the gateway only supplies the clock.
        return NoteImageAttachment::save(context.store, context.workspaceId, BridgePayload::inputPayload(payload),
                                         context.gateway.clock());
    });
}

}  // namespace corvelane
