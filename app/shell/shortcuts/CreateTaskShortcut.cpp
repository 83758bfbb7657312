/*
 * Creates a task from a bare title and then refreshes the widget's data from the same store.
 * `process` gathers what the running process offers into a context, and `createTaskFromShortcut`
 * works from that context alone, so a caller can supply other parts. The order matters: input
 * checks come before the store is opened, and the capture comes before the listing, so that the
 * snapshot includes the new task.
 */
#include "app/shell/shortcuts/CreateTaskShortcut.h"

#include "app/shell/shortcuts/IntentError.h"
#include "core/base/Text.h"
#include "core/engine/CoreResourceBundle.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/snapshot/WidgetSnapshotStore.h"
#include "core/store/IngestGateway.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"
#include "platform/UserDefaults.h"

#include <stdexcept>

namespace corvelane {

CreateTaskShortcutContext CreateTaskShortcutContext::process() {
    CreateTaskShortcutContext context;
    context.environment = NativeIntegrationStore::processEnvironment();
    context.bundle = BundleInfo::main();
    context.clock = std::make_shared<SystemClock>();
    // Reading the preference is optional, so its failure must not stop the task from being
    // created.
    try {
        context.preferredWorkspaceId =
            UserDefaults::standard(context.bundle.identifierOrRelease(), unixSecondsOf(context.clock))
                .stringForKey(NativeIntegrationStore::kActiveWorkspaceKey);
    } catch (const std::exception&) {
        // No usable config folder: no stored workspace, the default rules apply.
    }
    context.appGroup = std::make_shared<XDGAppGroupContainer>();
    context.engine = std::make_shared<CoreEngine>(coreResourceBundle());
    return context;
}

TaskRecord createTaskFromShortcut(const std::string& titleInput, const CreateTaskShortcutContext& context) {
    // A title of blanks alone, such as three spaces, trims to empty and is refused on the next
    // line.
    const std::string title = trimmed(titleInput);
    if (title.empty()) throw IntentError::emptyTitle();
    // Tested before the store is opened, because the write hooks below dereference the engine.
    if (!context.engine) throw std::invalid_argument("The create-task shortcut needs a core engine.");

    auto store = NativeIntegrationStore::open(context.environment, context.bundle);
    // One resolved id serves both the capture and the listing, so the snapshot describes the
    // workspace that received the task.
    const std::string workspaceId =
        NativeIntegrationStore::resolvedWorkspaceId(context.environment, context.preferredWorkspaceId, context.bundle);
    // The gateway writes through the same store object that is listed afterwards.
    auto gateway = std::make_shared<WriteGateway>(store, context.clock, standardNoteWriteHooks(*context.engine));
    IngestGateway ingest(gateway);
    TaskRecord created = ingest.captureTask(title, workspaceId);

    const auto listed = store->listTasks(workspaceId, false);
    TodaySnapshot snapshot;
    snapshot.workspaceId = workspaceId;
    // The clock is used without a null test, so a hand-built context must set one.
    snapshot.generatedAt = context.clock->nowISO8601();
    snapshot.tasks.reserve(listed.size());
    // The flag is true for the completed status alone; every other status shows as not done.
    for (const auto& task : listed) snapshot.tasks.push_back({task.id, task.title, task.status == TaskStatus::completed});
    // Without an app group the snapshot is skipped and the created task is still returned.
    if (context.appGroup) WidgetSnapshotStore::write(snapshot, *context.appGroup);
    return created;
}

}  // namespace corvelane
