// The menu-bar item of the running program: the StatusNotifierItem on the
// session bus, its menu rebuilt from the workspace model on every reload
// (the model's menuBarRefresh), and the chosen entries acted on through the
// program's MenuBarShell. Without a session bus, or when the item cannot be
// exported, there is no item: `start` logs one line and answers nothing, and
// the program runs on without it.
// Main context only.
#pragma once

#include "app/shell/TaskCalendar.h"
#include "app/shell/menubar/MenuBarActions.h"
#include "app/shell/menubar/MenuBarItems.h"
#include "app/shell/menubar/StatusNotifierItem.h"

#include <ctime>
#include <functional>
#include <memory>
#include <ostream>

namespace corvelane {

class WorkspaceModel;

class MenuBarController {
public:
    struct Seams {
        std::function<std::time_t()> now;                 // required: the program's clock
        std::shared_ptr<const TaskCalendar> calendar;     // default: the process time zone
        std::function<MenuBarLanguage()> language;        // default: Chinese
        std::function<void(bool hostShowsItem)> hostChanged;
        std::string iconThemePath;
    };

    // `connection` null: the session bus. `shell` must outlive the controller.
    static std::unique_ptr<MenuBarController> start(MenuBarShell& shell, Seams seams, std::ostream& log,
                                                    GDBusConnection* connection = nullptr);
    ~MenuBarController();

    // Rebuilds from `model` now and after each of its reloads; null detaches
    // (the menu then offers only what needs no model).
    void attach(WorkspaceModel* model);
    void update();

    const StatusNotifierItem& item() const { return *item_; }

private:
    MenuBarController(MenuBarShell& shell, Seams seams);

    MenuBarShell& shell_;
    Seams seams_;
    WorkspaceModel* model_ = nullptr;
    std::unique_ptr<StatusNotifierItem> item_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvelane
