// What choosing a menu-bar entry does. Entries that use the workspace model
// do nothing without one; a task entry looks its task up by id in the
// model's current tasks, so an entry of a task that has gone since does
// nothing. "To activate" is to bring the main window forward, which the
// program does through its MenuBarShell.
// Main context only, like the model.
#pragma once

#include "app/shell/menubar/MenuBarItems.h"

#include <cstdint>

namespace corvelane {

class WorkspaceModel;

// What the actions need of the running program.
class MenuBarShell {
public:
    virtual ~MenuBarShell() = default;
    // Shows and raises the main window; `eventTime` is the click's time.
    virtual void activate(std::uint32_t eventTime) = 0;
    virtual void quit() = 0;
    // Only reached when the menu offers the update check.
    virtual void checkForUpdates() = 0;
};

void performMenuBarAction(const MenuBarItem& item, WorkspaceModel* model, MenuBarShell& shell,
                          std::uint32_t eventTime);

}  // namespace corvelane
