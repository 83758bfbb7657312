/*
 * Turns the environment and the bundle into one database path and one workspace id. The opening of
 * the store and the choice of workspace both try the override path first and the channel path
 * second, so they agree on the file as long as callers pass the same environment and bundle to
 * both. Nothing is cached: each call works the path out again.
 */
#include "app/bridge/NativeIntegrationStore.h"

#include "core/services/LegacyConnection.h"
#include "core/store/SQLiteTaskStore.h"
#include "platform/DataFolder.h"
#include "platform/UserDefaults.h"

#include <stdexcept>
#include <system_error>

extern char** environ;

namespace corvelane::NativeIntegrationStore {

std::string channelFolderName(const std::optional<std::string>& bundleIdentifier) {
    // The order decides when both markers occur: "x.internal.dev" gets the internal folder. An
    // absent identifier falls through to the plain name.
    if (bundleIdentifier && bundleIdentifier->find(".internal") != std::string::npos) return "Corvelane Internal Native";
    if (bundleIdentifier && bundleIdentifier->find(".dev") != std::string::npos) return "Corvelane Dev Native";
    return "Corvelane Native";
}

std::optional<std::filesystem::path> databaseOverride(const Environment& environment) {
    auto found = environment.find(kDatabasePathVariable);
    if (found == environment.end() || found->second.empty()) return std::nullopt;
    std::error_code error;
    auto absolute = std::filesystem::absolute(found->second, error);
    // A path that cannot be made absolute is still used as given, so a set override never falls
    // back to the channel file.
    return error ? std::filesystem::path(found->second) : absolute;
}

std::optional<std::filesystem::path> channelDatabasePath(const BundleInfo& bundle) {
    auto data = userDataFolder();
    if (!data) return std::nullopt;
    return *data / channelFolderName(bundle.identifier) / kDatabaseFileName;
}

std::shared_ptr<SQLiteTaskStore> open(const Environment& environment, const BundleInfo& bundle) {
    // An override returns before any folder is made, so its parent folder is not created or made
    // private here.
    if (auto path = databaseOverride(environment)) return std::make_shared<SQLiteTaskStore>(path->string());
    auto path = channelDatabasePath(bundle);
    if (!path) throw std::runtime_error("No data folder: neither XDG_DATA_HOME nor a home folder is set.");
    // The program's own folders are private; the store would make them with
    // the usual modes.
    makePrivateFolders(path->parent_path());
    return std::make_shared<SQLiteTaskStore>(path->string());
}

std::string resolvedWorkspaceId(const Environment& environment, const std::optional<std::string>& preferredWorkspaceId,
                                const BundleInfo& bundle) {
    // With an override the preferred id is ignored, since it need not exist in that file.
    // Detection then reads the same file that open() would use.
    if (!databaseOverride(environment) && preferredWorkspaceId) return *preferredWorkspaceId;
    if (auto detected = detectPopulatedWorkspaceId(std::nullopt, environment, bundle)) return *detected;
    return kDefaultWorkspaceId;
}

std::optional<std::string> detectPopulatedWorkspaceId(const std::optional<std::filesystem::path>& databasePath,
                                                      const Environment& environment, const BundleInfo& bundle) {
    // The override wins even over a path the caller passes in.
    std::optional<std::filesystem::path> path = databaseOverride(environment);
    if (!path) path = databasePath;
    if (!path) path = channelDatabasePath(bundle);
    if (!path) return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_regular_file(*path, error)) return std::nullopt;
    auto connection = LegacyConnection::openReadOnly(path->string());
    if (!connection) return std::nullopt;
    // Deleted tasks are filtered out before grouping, so a workspace with nothing but deleted
    // tasks forms no group and cannot be chosen.
    auto statement = connection->prepare(
        "select workspace_id from tasks\n"
        "where deleted_at is null\n"
        "group by workspace_id\n"
        "order by count(*) desc, workspace_id\n"
        "limit 1");
    // No row, a failed step and a null id all end as absent, which leads resolvedWorkspaceId to
    // the default id.
    if (!statement || statement->step() != LegacyStatement::Step::row || statement->isNull(0)) return std::nullopt;
    return statement->text(0);
}

std::string workspaceId(const BundleInfo& bundle, const UserDefaults& defaults) {
    return resolvedWorkspaceId(processEnvironment(), defaults.stringForKey(kActiveWorkspaceKey), bundle);
}

Environment processEnvironment() {
    Environment environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string text(*entry);
        auto equals = text.find('=');
        // Splits at the first "=", so "A=b=c" gives "A" the value "b=c". Should a name occur
        // twice, emplace keeps the first.
        if (equals == std::string::npos) continue;
        environment.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return environment;
}

}  // namespace corvelane::NativeIntegrationStore
