#include "app/bridge/LegacyPreparation.h"

#include "app/bridge/LegacyDatabaseDiscovery.h"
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
    }
    LegacyReactFieldRepair::run(store, legacyPath, workspaceId, defaults);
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
