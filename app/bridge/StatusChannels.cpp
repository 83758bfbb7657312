// The channels about the database as a whole and the two note and tag
// families' channels that only forward to their operations.
#include "app/bridge/AffectedItems.h"
#include "app/bridge/BridgeRows.h"
#include "app/bridge/DatabaseChannelTable.h"
#include "app/bridge/DatabaseOverview.h"
#include "app/bridge/NoteTagOperations.h"
#include "app/bridge/PayloadReaders.h"

namespace corvelane {

namespace {

using Json = nlohmann::json;

// Serves both initialize_local_database and get_database_status, so the page gets the same kind of
// reply from either name, and whatever payload it sends is ignored.
Json status(BridgeStoreContext& context, const std::string&, const Json&) {
    return DatabaseOverview::databaseStatus(context);
}

// Detecting and committing share this handler. The channel name is passed on because it is the
// only thing here that tells the two calls apart.
Json legacy(BridgeStoreContext& context, const std::string& channel, const Json&) {
    return DatabaseOverview::legacyImportResult(context, channel, std::nullopt);
}

// The channel name alone picks the direction: the exact restore name restores, and any other name
// this is registered under archives.
Json archiveOrRestore(BridgeStoreContext& context, const std::string& channel, const Json& payload) {
    const bool restore = channel == "restore_database_note";
    const std::string id = BridgePayload::string(BridgePayload::inputPayload(payload), "id");
    const NoteRecord note = NoteTagOperations::noteArchive(context.store, context.gateway, context.workspaceId, id,
                                                           restore);
    Json row = BridgeRows::noteRow(note, true);
    // A restored note travels with its row again, while an archived one is reported with a null
    // row. Since `deleted` stays false there, a null row in this reply does not mean that the note
    // is gone.
    Json item = restore ? AffectedItems::affectedNoteRow(note)
                        : Json{{"entity_type", "note"},
                               {"id", note.id},
                               {"deleted", false},
                               {"archived", true},
                               {"row", nullptr}};
    return AffectedItems::withAffected(std::move(row), {std::move(item)}, context.workspaceId);
}

}  // namespace

void addStatusChannels(DatabaseChannelTable& table) {
    table.add("initialize_local_database", status);
    table.add("get_database_status", status);
    // Replies with an empty list whatever the store holds, so a caller must not read it as the
    // state of the schema.
    table.add("get_schema_migrations",
              [](BridgeStoreContext&, const std::string&, const Json&) { return Json::array(); });
    // This channel registers two handlers: the first returns the snapshot as a JSON value, the
    // second writes it into the text `out`. A change to the snapshot has to reach both.
    table.add(
        "load_database_snapshot",
        [](BridgeStoreContext& context, const std::string&, const Json&) { return DatabaseOverview::snapshot(context); },
        [](BridgeStoreContext& context, const std::string&, const Json&, std::string& out) {
            DatabaseOverview::writeSnapshot(context, out);
        });
    table.add("detect_legacy_database", legacy);
    table.add("commit_legacy_database_import", legacy);
}

void addNoteTagChannels(DatabaseChannelTable& table) {
    table.add("rename_database_tag", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        const Json& input = BridgePayload::inputPayload(payload);
        return NoteTagOperations::renameDatabaseTag(context.store, context.gateway,
                                                    BridgePayload::string(input, "old_name"),
                                                    BridgePayload::string(input, "new_name"), context.workspaceId);
    });
    // These names must stay in step with the comparison in archiveOrRestore: a restore channel
    // renamed only here would archive the note.
    table.add("archive_database_note", archiveOrRestore);
    table.add("restore_database_note", archiveOrRestore);
}

}  // namespace corvelane
