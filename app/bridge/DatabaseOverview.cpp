#include "app/bridge/DatabaseOverview.h"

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
#include <utility>
#include <vector>

namespace corvelane::DatabaseOverview {

namespace {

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
    auto& array = list.get_ref<nlohmann::json::array_t&>();
    array.reserve(records.size());
    for (const auto& record : records) array.push_back(build(record));
    return list;
}

nlohmann::json rawSetting(const UserDefaults& defaults, const char* key) {
    auto stored = defaults.stringForKey(std::string(BridgeRows::kSettingKeyPrefix) + key);
    return stored ? nlohmann::json(*stored) : nlohmann::json(nullptr);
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
    for (std::int64_t v = 1; v <= version; ++v) applied.push_back(v);
    return {{"path", path.string()},
            {"initialized", version > 0},
            {"latest_version", version},
            {"applied_versions", std::move(applied)},
            {"pending_versions", nlohmann::json::array()}};
}

nlohmann::json snapshot(BridgeStoreContext& context) {
    SQLiteTaskStore& store = context.store;
    const std::string& workspace = context.workspaceId;
    StoreReadTransaction reading(store);

    const auto tasks = store.listTasks(workspace, false);
    const auto notes = store.listNotes(workspace, false);
    const auto lists = store.listSmartLists(workspace, false);
    nlohmann::json members = nlohmann::json::array();
    nlohmann::json exclusions = nlohmann::json::array();
    for (const auto& list : lists) {
        for (const auto& membership : smartListMemberships(store, list.id, workspace)) {
            nlohmann::json row = BridgeRows::smartListMemberRow(list, membership);
            if (membership.excluded) exclusions.push_back(row);
            members.push_back(std::move(row));
        }
    }
    nlohmann::json appleColors = rawSetting(context.defaults, "appleSourceColors");
    nlohmann::json calendarNames = rawSetting(context.defaults, "appleCalendarNames");
    nlohmann::json colorOverrides = rawSetting(context.defaults, "sourceColorOverrides");
    const auto counts = store.archivedCounts(workspace);
    const auto tags = store.listTags(workspace);
    auto entityTags = store.listEntityTags(workspace);
    const auto links = store.listLinks(workspace, std::nullopt, std::nullopt, false);
    auto noteMembers = listReactSmartListNoteMembers(store, workspace);
    auto noteExclusions = listReactSmartListNoteExclusions(store, workspace);
    auto atomRefs = listReactSmartListAtomRefs(store, workspace);
    auto quadrants = listReactTaskQuadrants(store, workspace);
    reading.finish();

    return {
        {"archived_task_count", counts.tasks},
        {"archived_note_count", counts.notes},
        {"tasks", rowList(tasks, BridgeRows::taskRow)},
        {"notes", rowList(notes, [](const NoteRecord& note) { return BridgeRows::noteRow(note, false); })},
        {"tags", rowList(tags, BridgeRows::tagRow)},
        {"entity_tags", jsonList(entityTags)},
        {"links", rowList(links, BridgeRows::linkRow)},
        {"smart_lists", rowList(lists, BridgeRows::smartListRow)},
        {"smart_list_members", std::move(members)},
        {"smart_list_exclusions", std::move(exclusions)},
        {"smart_list_note_members", jsonList(noteMembers)},
        {"smart_list_note_exclusions", jsonList(noteExclusions)},
        {"smart_list_atom_refs", jsonList(atomRefs)},
        {"task_quadrants", jsonList(quadrants)},
        {"apple_colors_raw", std::move(appleColors)},
        {"calendar_names_raw", std::move(calendarNames)},
        {"color_overrides_raw", std::move(colorOverrides)},
    };
}

nlohmann::json legacyImportResult(BridgeStoreContext& context, const std::string& channel,
                                  const std::optional<std::filesystem::path>& overridePath) {
    std::optional<std::filesystem::path> path = overridePath;
    if (!path) path = LegacyDatabaseDiscovery::discover(std::nullopt, context.bundle.identifier);
    if (!path) return {{"found", false}, {"reason", kNoLegacyDatabase}};
    const LegacyImportBatch batch = LegacyDatabaseImporter::read(path->string());
    if (channel == "detect_legacy_database") {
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
