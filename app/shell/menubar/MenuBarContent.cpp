#include "app/shell/menubar/MenuBarContent.h"

#include "app/shell/WorkspaceModel.h"

namespace corvelane {

std::vector<MenuBarItem> menuBarContent(const WorkspaceModel* model, MenuBarLanguage language, std::time_t now,
                                        const TaskCalendar& calendar) {
    std::optional<MenuBarTaskGroups> groups;
    if (model) groups = MenuBarTaskGrouping::group(model->tasks(), now, calendar);
    // Linux has no update feed, so the update check is never offered.
    return menuBarItems(groups, language, false);
}

}  // namespace corvelane
