/*
 * Answers questions about the whole database: its status, a snapshot of one workspace, and the
 * detection or import of an older database. The snapshot has two output forms, a JSON value and a
 * reply text, and both start from the same `snapshotReads`, which gathers the records inside one
 * read transaction before any output is built. Because the two forms must give the same bytes, a
 * key added to or changed in one has to be changed in the other, at its sorted place in the text
 * form. The legacy import reads the older file into a batch first and then either counts it or
 * commits it through a migration gateway.
 */
#include "app/bridge/DatabaseOverview.h"

#include "app/bridge/BridgeJSON.h"
#include "app/bridge/BridgeRows.h"
#include "app/bridge/LegacyDatabaseDiscovery.h"
#include "app/bridge/NativeIntegrationStore.h"
#include "app/bridge/StoreReadTransaction.h"
#include "core/services/LegacyDatabaseImporter.h"
#include "core/services/SmartListNoteMembers.h"
#include "core/services/SmartListWrites.h"
#include "core/services/TaskQuadrants.h"
#include "core/store/LegacyMigrationGateway.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"
#include "platform/BundleInfo.h"
#include "platform/DataFolder.h"
#include "platform/UserDefaults.h"

#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvelane::DatabaseOverview {

namespace {

// Empties its argument: the forwarding reference binds to the caller's own container and the loop
// moves the rows out of it, so a list passed here must not be read again. Rows of type
// ordered_json are converted on the way in, which puts their keys in sorted order.
template <typename Rows>
nlohmann::json jsonList(Rows&& rows) {
    nlohmann::json list = nlohmann::json::array();
    auto& array = list.get_ref<nlohmann::json::array_t&>();
    array.reserve(rows.size());
    for (auto& row : rows) array.emplace_back(std::move(row));
    return list;
}

template <typename Records, typename Builder>
nlohmann::json rowList(const Records& records, Builder build) {
    nlohmann::json list = nlohmann::json::array();
    // Taking the array inside the value allows one reservation for the whole list. With no records
    // the result is still an empty array, not null, because the value was created as an array.
    auto& array = list.get_ref<nlohmann::json::array_t&>();
    array.reserve(records.size());
    for (const auto& record : records) array.push_back(build(record));
    return list;
}

}  // namespace

nlohmann::json databaseStatus(BridgeStoreContext& context) {
    const std::int64_t version = context.store.schemaVersion();
    auto data = userDataFolder();
    if (!data) throw std::runtime_error("No data folder: neither XDG_DATA_HOME nor a home folder is set.");
    makePrivateFolders(*data);
    const auto path = *data / NativeIntegrationStore::channelFolderName(context.bundle.identifier) /
                      NativeIntegrationStore::kDatabaseFileName;
    nlohmann::json applied = nlohmann::json::array();
    // The applied versions are derived from the schema version alone: version 3 gives [1, 2, 3],
    // and version 0 gives an empty list next to "initialized": false.
    for (std::int64_t v = 1; v <= version; ++v) applied.push_back(v);
    return {{"path", path.string()},
            {"initialized", version > 0},
            {"latest_version", version},
            {"applied_versions", std::move(applied)},
            {"pending_versions", nlohmann::json::array()}};
}

namespace {

// Pairs one list with its memberships. `list` points into `SnapshotReads::lists` and owns nothing,
// so that vector must not grow, shrink or be reordered once these entries exist, and the reads
// must outlive their use.
struct ListMemberships {
    const SmartListRecord* list;
    std::vector<SmartListMembership> memberships;
};

// Everything the snapshot shows, read in one read transaction.
struct SnapshotReads {
    std::vector<TaskRecord> tasks;
    std::vector<NoteRecord> notes;
    std::vector<SmartListRecord> lists;
    std::vector<ListMemberships> memberships;
    std::optional<std::string> appleColors;
    std::optional<std::string> calendarNames;
    std::optional<std::string> colorOverrides;
    SQLiteTaskStore::ArchivedCounts counts;
    std::vector<TagRecord> tags;
    std::vector<nlohmann::json> entityTags;
    std::vector<LinkRecord> links;
    std::vector<nlohmann::json> noteMembers;
    std::vector<nlohmann::json> noteExclusions;
    std::vector<nlohmann::json> atomRefs;
    std::vector<nlohmann::ordered_json> quadrants;
};

// Returns the stored text unparsed, or nothing when the key is unset. The key "appleSourceColors",
// for example, is looked up as "corvelane.setting.appleSourceColors".
std::optional<std::string> rawSettingText(const UserDefaults& defaults, const char* key) {
    return defaults.stringForKey(std::string(BridgeRows::kSettingKeyPrefix) + key);
}

// Collects everything both snapshot forms need, so neither goes back to the store while it builds
// output. A read that throws leaves this function at once, and the caller gets no partial result.
SnapshotReads snapshotReads(BridgeStoreContext& context) {
    SQLiteTaskStore& store = context.store;
    const std::string& workspace = context.workspaceId;
    StoreReadTransaction reading(store);
    SnapshotReads reads;
    reads.tasks = store.listTasks(workspace, false);
    reads.notes = store.listNotes(workspace, false);
    reads.lists = store.listSmartLists(workspace, false);
    reads.memberships.reserve(reads.lists.size());
    // The loop variable has to be a reference: its address is kept, and the address of a copy
    // would dangle after the iteration. `reads.lists` is already complete here, so its elements
    // stay where they are.
    for (const auto& list : reads.lists) {
        reads.memberships.push_back({&list, smartListMemberships(store, list.id, workspace)});
    }
    reads.appleColors = rawSettingText(context.defaults, "appleSourceColors");
    reads.calendarNames = rawSettingText(context.defaults, "appleCalendarNames");
    reads.colorOverrides = rawSettingText(context.defaults, "sourceColorOverrides");
    reads.counts = store.archivedCounts(workspace);
    reads.tags = store.listTags(workspace);
    reads.entityTags = store.listEntityTags(workspace);
    reads.links = store.listLinks(workspace, std::nullopt, std::nullopt, false);
    reads.noteMembers = listReactSmartListNoteMembers(store, workspace);
    reads.noteExclusions = listReactSmartListNoteExclusions(store, workspace);
    reads.atomRefs = listReactSmartListAtomRefs(store, workspace);
    reads.quadrants = listReactTaskQuadrants(store, workspace);
    // Comes after the last store read; a read placed below this line would no longer share the
    // transaction's view with the others.
    reading.finish();
    // Returning keeps the list pointers valid even when `reads` is moved, since moving a vector
    // hands over its buffer and the elements keep their addresses. A copy of the struct would
    // still point into the original.
    return reads;
}

nlohmann::json orNull(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// The memberships' rows, all of them or only the exclusions.
template <typename Emit>
void eachMemberRow(const SnapshotReads& reads, bool exclusionsOnly, Emit emit) {
    for (const auto& [list, memberships] : reads.memberships) {
        for (const auto& membership : memberships) {
            // An excluded membership counts as a member row too. With A excluded and B not, the
            // full pass emits A and B, and the exclusions pass emits A alone.
            if (!exclusionsOnly || membership.excluded) emit(*list, membership);
        }
    }
}

template <typename Values>
void writeValues(std::string& out, const Values& values) {
    // Quadrant rows are built in reply order, yet the value form sorts them
    // like every other object; the text is written from that sorted form.
    BridgeRows::writeRows(out, values, [](std::string& text, const auto& value) {
        // `value` is a const reference, so its type is decayed before the comparison. Plain json
        // values are written without a copy; the other type, ordered_json, is first converted to
        // the sorted form.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, nlohmann::json>) {
            appendReplyJSON(text, value);
        } else {
            appendReplyJSON(text, nlohmann::json(value));
        }
    });
}

// The rows lie nested under their lists and may be filtered, so `first` is kept across all lists
// rather than per list. A list that emits nothing then leaves no stray comma, and no rows at all
// give "[]".
void writeMembers(std::string& out, const SnapshotReads& reads, bool exclusionsOnly) {
    out.push_back('[');
    bool first = true;
    eachMemberRow(reads, exclusionsOnly, [&](const SmartListRecord& list, const SmartListMembership& membership) {
        if (!first) out.push_back(',');
        first = false;
        BridgeRows::writeSmartListMemberRow(out, list, membership);
    });
    out.push_back(']');
}

}  // namespace

nlohmann::json snapshot(BridgeStoreContext& context) {
    // Not const, because `jsonList` moves the prepared rows out of it below. The records passed to
    // `rowList` are only read.
    SnapshotReads reads = snapshotReads(context);
    nlohmann::json members = nlohmann::json::array();
    nlohmann::json exclusions = nlohmann::json::array();
    eachMemberRow(reads, false, [&](const SmartListRecord& list, const SmartListMembership& membership) {
        nlohmann::json row = BridgeRows::smartListMemberRow(list, membership);
        // The exclusion takes a copy and must come before the next line, which moves the row away.
        // One pass thus fills both arrays, in the same relative order as the two passes of
        // `writeMembers`.
        if (membership.excluded) exclusions.push_back(row);
        members.push_back(std::move(row));
    });
    return {
        {"archived_task_count", reads.counts.tasks},
        {"archived_note_count", reads.counts.notes},
        {"tasks", rowList(reads.tasks, BridgeRows::taskRow)},
        {"notes", rowList(reads.notes, [](const NoteRecord& note) { return BridgeRows::noteRow(note, false); })},
        {"tags", rowList(reads.tags, BridgeRows::tagRow)},
        {"entity_tags", jsonList(reads.entityTags)},
        {"links", rowList(reads.links, BridgeRows::linkRow)},
        {"smart_lists", rowList(reads.lists, BridgeRows::smartListRow)},
        {"smart_list_members", std::move(members)},
        {"smart_list_exclusions", std::move(exclusions)},
        {"smart_list_note_members", jsonList(reads.noteMembers)},
        {"smart_list_note_exclusions", jsonList(reads.noteExclusions)},
        {"smart_list_atom_refs", jsonList(reads.atomRefs)},
        {"task_quadrants", jsonList(reads.quadrants)},
        {"apple_colors_raw", orNull(reads.appleColors)},
        {"calendar_names_raw", orNull(reads.calendarNames)},
        {"color_overrides_raw", orNull(reads.colorOverrides)},
    };
}

void writeSnapshot(BridgeStoreContext& context, std::string& out) {
    // All reads finish before the first byte is written, so a failing read leaves `out` as it was.
    const SnapshotReads reads = snapshotReads(context);
    // Keys in ascending order, as the value form sorts them.
    ReplyObjectWriter snapshot(out);
    // The order is by byte value, so "smart_list_note_members" comes before "smart_lists": the
    // underscore sorts ahead of the letter s. A new key has to be placed by the same rule.
    snapshot.optional("apple_colors_raw", reads.appleColors)
        .add("archived_note_count", reads.counts.notes)
        .add("archived_task_count", reads.counts.tasks)
        .optional("calendar_names_raw", reads.calendarNames)
        .optional("color_overrides_raw", reads.colorOverrides)
        .written("entity_tags", [&](std::string& text) { writeValues(text, reads.entityTags); })
        .written("links", [&](std::string& text) { BridgeRows::writeRows(text, reads.links, BridgeRows::writeLinkRow); })
        .written("notes",
                 [&](std::string& text) {
                     BridgeRows::writeRows(text, reads.notes, [](std::string& row, const NoteRecord& note) {
                         BridgeRows::writeNoteRow(row, note, false);
                     });
                 })
        .written("smart_list_atom_refs", [&](std::string& text) { writeValues(text, reads.atomRefs); })
        .written("smart_list_exclusions", [&](std::string& text) { writeMembers(text, reads, true); })
        .written("smart_list_members", [&](std::string& text) { writeMembers(text, reads, false); })
        .written("smart_list_note_exclusions", [&](std::string& text) { writeValues(text, reads.noteExclusions); })
        .written("smart_list_note_members", [&](std::string& text) { writeValues(text, reads.noteMembers); })
        .written("smart_lists",
                 [&](std::string& text) { BridgeRows::writeRows(text, reads.lists, BridgeRows::writeSmartListRow); })
        .written("tags", [&](std::string& text) { BridgeRows::writeRows(text, reads.tags, BridgeRows::writeTagRow); })
        .written("task_quadrants", [&](std::string& text) { writeValues(text, reads.quadrants); })
        .written("tasks", [&](std::string& text) { BridgeRows::writeRows(text, reads.tasks, BridgeRows::writeTaskRow); });
    snapshot.finish();
}

nlohmann::json legacyImportResult(BridgeStoreContext& context, const std::string& channel,
                                  const std::optional<std::filesystem::path>& overridePath) {
    // A given path is taken as it is and discovery is skipped, so "found": false can arise only
    // when no path was given.
    std::optional<std::filesystem::path> path = overridePath;
    if (!path) path = LegacyDatabaseDiscovery::discover(std::nullopt, context.bundle.identifier);
    if (!path) return {{"found", false}, {"reason", kNoLegacyDatabase}};
    // Runs for detection as well as import, so both work from the same kind of batch and a file
    // that fails to read throws before anything is committed.
    const LegacyImportBatch batch = LegacyDatabaseImporter::read(path->string());
    if (channel == "detect_legacy_database") {
        // These counts are the sizes of the batch read from the file, without a look at the
        // workspace. They can therefore differ from the imported counts, which the commit reports
        // together with "skipped_existing".
        return {{"found", true},
                {"path", path->string()},
                {"file_name", path->filename().string()},
                {"tasks", batch.tasks.size()},
                {"notes", batch.notes.size()},
                {"customers", batch.customers.size()},
                {"messages", batch.messages.size()},
                {"attachments", batch.attachments.size()}};
    }
    // The import stamps its rows by the bridge's clock, borrowed for the call.
    const std::shared_ptr<const CorvelaneClock> clock(std::shared_ptr<void>(), &context.gateway.clock());
    // `clock` shares ownership with an empty pointer, so it never deletes the gateway's clock, but
    // it does not keep it alive either. That suffices here because the migration gateway is a
    // temporary that ends with this statement, while the context's gateway lives on.
    const LegacyImportSummary summary = MigrationGateway(context.store, clock).commit(batch, context.workspaceId);
    return {{"found", true},
            {"path", path->string()},
            {"imported_tasks", summary.importedTasks},
            {"imported_notes", summary.importedNotes},
            {"imported_customers", summary.importedCustomers},
            {"imported_messages", summary.importedMessages},
            {"imported_attachments", summary.importedAttachments},
            {"skipped_existing", summary.skippedExisting}};
}

}  // namespace corvelane::DatabaseOverview
