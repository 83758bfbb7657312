/*
 * Joins three parties: the workspace model whose reloads refresh the menu, the exported item that
 * shows it, and the shell that carries out choices. A reload calls `update`, which builds fresh
 * entries and hands them to the item; a click comes back through the item's callbacks into
 * `performMenuBarAction` with the model attached at that moment.
 */
#include "app/shell/menubar/MenuBarController.h"

#include "app/shell/WorkspaceModel.h"
#include "app/shell/menubar/MenuBarContent.h"
#include "platform/glib/GObjectOwner.h"

#include <gio/gio.h>

#include <stdexcept>

namespace corvelane {

MenuBarController::MenuBarController(MenuBarShell& shell, Seams seams) : shell_(shell), seams_(std::move(seams)) {
    // Calendar and language get defaults here, so `update` can call both unchecked; the clock has
    // none and is demanded in `start`.
    if (!seams_.calendar) seams_.calendar = std::make_shared<LocalTimeCalendar>();
    if (!seams_.language) seams_.language = [] { return MenuBarLanguage::chinese; };
}

std::unique_ptr<MenuBarController> MenuBarController::start(MenuBarShell& shell, Seams seams, std::ostream& log,
                                                            GDBusConnection* connection) {
    if (!seams.now) throw std::invalid_argument("The menu-bar item needs the program's clock.");
    // A connection passed in gets a reference of its own, so the owner can release it just like
    // one from the session bus.
    platform::GObjectOwner<GDBusConnection> bus(connection ? G_DBUS_CONNECTION(g_object_ref(connection)) : nullptr);
    if (!bus) {
        GError* error = nullptr;
        bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        if (!bus) {
            log << "Corvelane: no menu-bar item without a session bus: " << (error ? error->message : "unknown error")
                << std::endl;
            g_clear_error(&error);
            return nullptr;
        }
    }
    std::unique_ptr<MenuBarController> controller(new MenuBarController(shell, std::move(seams)));
    // The callbacks hold a plain pointer to the controller, which outlives them because it owns
    // the item that keeps them.
    MenuBarController* self = controller.get();
    StatusNotifierItem::Callbacks callbacks;
    callbacks.chosen = [self](const MenuBarItem& item, std::uint32_t timestamp) {
        performMenuBarAction(item, self->model_, self->shell_, timestamp);
    };
    callbacks.activated = [self](std::uint32_t timestamp) { self->shell_.activate(timestamp); };
    callbacks.hostChanged = [self](bool shows) {
        if (self->seams_.hostChanged) self->seams_.hostChanged(shows);
    };
    try {
        controller->item_ = std::make_unique<StatusNotifierItem>(bus.get(), std::move(callbacks), controller->seams_.iconThemePath);
    } catch (const std::exception& failure) {
        log << "Corvelane: no menu-bar item: " << failure.what() << std::endl;
        return nullptr;
    }
    // The first menu is built without a model, before the caller has a chance to attach one.
    controller->update();
    return controller;
}

// Takes the refresh hook off the model, so an attached model must still exist at this point.
MenuBarController::~MenuBarController() { attach(nullptr); }

void MenuBarController::attach(WorkspaceModel* model) {
    if (model_ && model_ != model) model_->menuBarRefresh = nullptr;
    model_ = model;
    if (model_) {
        // The hook checks this token before it touches `this`, so a copy of it called after the
        // controller's end does nothing.
        std::weak_ptr<bool> alive = alive_;
        model_->menuBarRefresh = [this, alive] {
            if (alive.lock()) update();
        };
    }
    if (item_) update();
}

void MenuBarController::update() {
    if (!item_) return;
    item_->setItems(menuBarContent(model_, seams_.language(), seams_.now(), *seams_.calendar));
}

}  // namespace corvelane
