// The create-task system shortcut: a task from a typed or spoken title,
// written without the window or the workspace model. It opens a connection
// of its own on the installation's database (the same file rules as the
// bridge), captures the trimmed title through the ingest gateway into the
// resolved workspace, and rewrites the widget snapshot with every
// non-archived task of that workspace. The connection is closed before it
// returns; the database's busy time-out covers a running program's writers.
// Any thread; no GTK, no display.
#pragma once

#include "app/bridge/NativeIntegrationStore.h"
#include "core/base/Clock.h"
#include "core/engine/CoreEngine.h"
#include "core/snapshot/AppGroupContainer.h"
#include "core/store/Records.h"
#include "platform/BundleInfo.h"

#include <memory>
#include <optional>
#include <string>

namespace corvelane {

struct CreateTaskShortcutContext {
    NativeIntegrationStore::Environment environment;
    BundleInfo bundle;
    // The stored active workspace (user defaults), when there is one.
    std::optional<std::string> preferredWorkspaceId;
    std::shared_ptr<const AppGroupContainer> appGroup;
    std::shared_ptr<const CorvelaneClock> clock;
    // What the write's note hooks read note bodies with.
    std::shared_ptr<CoreEngine> engine;

    // The running process's: its environment, BundleInfo::main(), the
    // bundle's standard user defaults, the XDG app group, the system clock,
    // and an engine of its own over the process's resource bundle.
    static CreateTaskShortcutContext process();
};

// The created task. Throws IntentError::emptyTitle for a blank title (nothing
// is opened then), else the store's or the write gateway's error. A failure
// to list the tasks afterwards is thrown too; the task stays created and the
// snapshot is left as it was.
TaskRecord createTaskFromShortcut(const std::string& titleInput, const CreateTaskShortcutContext& context);

}  // namespace corvelane
