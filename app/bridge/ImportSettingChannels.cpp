// Bringing picked files and prepared rows in, the purges and the reset, and
// the page's own settings in the user defaults. The file and setting readers
// take their keys from the payload itself, as the page sends them; only the
// setting save reads the "input" object.
#include "app/bridge/BridgeRows.h"
#include "app/bridge/DatabaseChannelTable.h"
#include "app/bridge/FileChannelError.h"
#include "app/bridge/ImportFiles.h"
#include "app/bridge/LegacyPreparation.h"
#include "app/bridge/PayloadReaders.h"
#include "core/base/Text.h"
#include "core/services/PurgeAndReset.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/WriteGateway.h"
#include "platform/UserDefaults.h"

namespace corvelane {

namespace {

using Json = nlohmann::json;

constexpr const char* kSettingPrefix = "corvelane.setting.";

Json commitRows(BridgeStoreContext& context, const Json& rows) {
    // Stamped by the bridge's clock, borrowed for the call.
    std::shared_ptr<const CorvelaneClock> clock(std::shared_ptr<void>(), &context.gateway.clock());
    return Json(context.store.commitReactImportRows(rows, context.workspaceId, std::move(clock)));
}

std::string extensionOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = last.find_last_of('.');
    return dot == std::string::npos ? std::string() : last.substr(dot + 1);
}

Json storedSetting(BridgeStoreContext& context, const std::string& key) {
    auto row = BridgeRows::settingRow(key, std::nullopt, context.defaults, context.gateway.clock());
    return row ? *row : Json(nullptr);
}

}  // namespace

void addImportSettingChannels(DatabaseChannelTable& table) {
    table.add("commit_import_rows_to_database", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        auto rows = payload.is_object() ? payload.find("rows") : payload.end();
        return commitRows(context, payload.is_object() && rows != payload.end() && rows->is_object() ? *rows
                                                                                                      : Json::object());
    });
    table.add("commit_migration_bundle_to_database",
              [](BridgeStoreContext& context, const std::string&, const Json& payload) {
                  return commitRows(context,
                                    migrationBundleRows(readMigrationBundle(BridgePayload::path(payload, "path"))));
              });
    table.add("read_migration_bundle_for_import", [](BridgeStoreContext&, const std::string&, const Json& payload) {
        return readMigrationBundle(BridgePayload::path(payload, "path"));
    });
    table.add("read_text_file_for_import", [](BridgeStoreContext&, const std::string&, const Json& payload) {
        const std::string path = BridgePayload::path(payload, "path");
        std::string content = readPickedFile(path);
        if (!isValidUTF8(content)) throw FileChannelError::encoding(path);
        return Json{{"path", path}, {"content", std::move(content)}, {"extension", extensionOf(path)}};
    });
    table.add("purge_database_archived_content", [](BridgeStoreContext& context, const std::string&, const Json&) {
        purgeReactArchivedContent(context.store, context.workspaceId, context.gateway.clock());
        return Json(nullptr);
    });
    table.add("purge_database_ics_projection", [](BridgeStoreContext& context, const std::string&, const Json&) {
        return Json(purgeReactIcsProjection(context.store, context.workspaceId));
    });
    table.add("reset_local_database", [](BridgeStoreContext& context, const std::string&, const Json&) {
        return Json{{"removed_rows", resetReactDatabase(context.store)}};
    });
    table.add("get_database_app_setting", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        return storedSetting(context, BridgePayload::string(payload, "key"));
    });
    table.add("get_database_app_settings", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        Json rows = Json::array();
        auto keys = payload.is_object() ? payload.find("keys") : payload.end();
        if (payload.is_object() && keys != payload.end() && keys->is_array()) {
            for (const auto& key : *keys) {
                Json row = storedSetting(context, BridgePayload::textForm(key));
                if (!row.is_null()) rows.push_back(std::move(row));
            }
        }
        return rows;
    });
    table.add("save_database_app_setting", [](BridgeStoreContext& context, const std::string&, const Json& payload) {
        const Json& input = BridgePayload::inputPayload(payload);
        const std::string key = BridgePayload::string(input, "key");
        const std::string value = BridgePayload::optionalString(input, "value_json").value_or("null");
        context.defaults.setString(kSettingPrefix + key, value);
        if (key == "account.session") {
            LegacyPreparation::migrateLegacyWorkspacesToSessionWorkspace(context.store, context.defaults);
        }
        auto row = BridgeRows::settingRow(key, value, context.defaults, context.gateway.clock());
        return row ? *row : Json(nullptr);
    });
}

}  // namespace corvelane
