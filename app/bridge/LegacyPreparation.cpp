#include "app/bridge/LegacyPreparation.h"

#include "app/bridge/LegacyDatabaseDiscovery.h"
#include "core/account/AccountSession.h"
#include "core/services/LegacyReactFieldRepair.h"
#include "core/store/SQLiteTaskStore.h"
#include "platform/UserDefaults.h"

#include <vector>

namespace corvelane::LegacyPreparation {

void prepare(SQLiteTaskStore& store, const std::string& workspaceId, const BundleInfo& bundle,
             UserDefaults& defaults) {
    std::optional<std::string> legacyPath;
    try {
        if (auto found = LegacyDatabaseDiscovery::discover(std::nullopt, bundle.identifier)) legacyPath = found->string();
    } catch (...) {
        // An old database that cannot be looked for is one not found: the
        // repair below then works on this store alone.
    }
    LegacyReactFieldRepair::run(store, legacyPath, workspaceId, defaults, store.syncClock());
    migrateLegacyWorkspacesToSessionWorkspace(store, defaults);
}

void migrateLegacyWorkspacesToSessionWorkspace(SQLiteTaskStore& store, const UserDefaults& defaults) {
    std::optional<std::string> sessionWorkspace;
    try {
        auto text = defaults.stringForKey(kSessionKey);
        if (!text) return;
        if (auto session = AccountSession::fromDesktopSessionJSON(*text)) sessionWorkspace = session->workspaceId;
    } catch (...) {
        return;
    }
    adoptIntoSessionWorkspace(store, sessionWorkspace);
}

void adoptIntoSessionWorkspace(SQLiteTaskStore& store, const std::optional<std::string>& sessionWorkspaceId) {
    if (!sessionWorkspaceId) return;
    std::vector<std::string> workspaces;
    try {
        workspaces = store.dataWorkspaceIds();
    } catch (...) {
        return;
    }
    for (const auto& workspace : workspaces) {
        if (workspace == *sessionWorkspaceId) continue;
        try {
            store.adoptWorkspace(workspace, *sessionWorkspaceId);
        } catch (...) {
            // A refused adoption (a shared source and external id) keeps both
            // workspaces as they are; the others are still tried.
        }
    }
}

}  // namespace corvelane::LegacyPreparation
