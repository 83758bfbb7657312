// The menu-bar entries for the program's current state: with a workspace
// model, its tasks grouped at `now` in `calendar`; without one, only the
// entries that need no model. Main context only (it reads the model).
#pragma once

#include "app/shell/TaskCalendar.h"
#include "app/shell/menubar/MenuBarItems.h"

#include <ctime>
#include <vector>

namespace corvelane {

class WorkspaceModel;

std::vector<MenuBarItem> menuBarContent(const WorkspaceModel* model, MenuBarLanguage language, std::time_t now,
                                        const TaskCalendar& calendar);

}  // namespace corvelane
