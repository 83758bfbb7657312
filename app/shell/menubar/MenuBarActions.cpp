/*
 * Turns one chosen menu entry into calls on the program's shell and the workspace model.
 * Separators and disabled entries are dropped first, then the entry's action selects the branch,
 * with its represented text carrying the task id or the filter. Branches that lead to something in
 * the window raise it with the click's time before they change what it shows.
 */
#include "app/shell/menubar/MenuBarActions.h"

#include "app/shell/WorkspaceModel.h"

namespace corvelane {

void performMenuBarAction(const MenuBarItem& item, WorkspaceModel* model, MenuBarShell& shell,
                          std::uint32_t eventTime) {
    if (item.kind != MenuBarItem::Kind::entry || !item.enabled) return;
    switch (item.action) {
    case MenuBarAction::none:
        return;
    case MenuBarAction::quit:
        shell.quit();
        return;
    case MenuBarAction::checkForUpdates:
        shell.activate(eventTime);
        shell.checkForUpdates();
        return;
    case MenuBarAction::quickCapture:
        if (!model) return;
        shell.activate(eventTime);
        model->section.set(WorkspaceModel::Section::tasks);
        model->isTaskComposerPresented.set(true);
        return;
    case MenuBarAction::openTasks:
        if (!model) return;
        shell.activate(eventTime);
        model->section.set(WorkspaceModel::Section::tasks);
        return;
    case MenuBarAction::sync:
        // Syncing, like toggling a task below, leaves the window where it is.
        if (model) model->syncNow();
        return;
    case MenuBarAction::openSettings:
        if (!model) return;
        shell.activate(eventTime);
        model->switchSection(WorkspaceModel::Section::settings);
        return;
    case MenuBarAction::toggleTask:
        if (!model) return;
        for (const auto& task : model->tasks()) {
            if (task.id == item.representedObject) {
                // A copy: toggling reloads the list the reference points into.
                const TaskRecord chosen = task;
                model->toggleTask(chosen);
                // The loop must end here, since the toggle may have replaced the list it walks.
                return;
            }
        }
        return;
    case MenuBarAction::openFilter: {
        if (!model) return;
        const auto filter = WorkspaceModel::taskFilterFromRawValue(item.representedObject);
        // A text that names no filter ends here, before the window is raised.
        if (!filter) return;
        shell.activate(eventTime);
        model->openTaskFilter(*filter);
        return;
    }
    }
}

}  // namespace corvelane
