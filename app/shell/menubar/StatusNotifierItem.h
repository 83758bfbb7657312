// The menu-bar item on a Linux desktop: a StatusNotifierItem at
// /StatusNotifierItem under the name "org.kde.StatusNotifierItem-<pid>-1",
// with its menu exported at /MenuBar as com.canonical.dbusmenu, over GDBus
// alone (no GTK, no tray library). The item is exported from the start,
// whether or not a tray host runs, and registered with
// org.kde.StatusNotifierWatcher each time a watcher appears; `hostChanged`
// tells whether a host shows it (a watcher with a registered host).
//
// The glyph is the installed symbolic icon named by IconName (hosts recolour
// symbolic icons) with an 18 x 18 pixmap drawn by cairo as the fallback.
// Labels have "_" doubled, as dbusmenu reads a single "_" as a mnemonic mark.
// Each `setItems` numbers the entries afresh (MenuBarMenu: ids are never
// reused) and announces LayoutUpdated; a click ("clicked" event) on an entry
// of the current menu reaches `chosen` after the call is answered; a click
// naming an older menu's id does nothing.
//
// Main context only: the object is used, and its callbacks run, on the
// thread whose main context was the default when it was made.
#pragma once

#include "app/shell/menubar/MenuBarMenu.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;

namespace corvelane {

class StatusNotifierItem {
public:
    static constexpr const char* kItemPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";
    static constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
    static constexpr const char* kIconName = "corvelane-menubar-symbolic";

    struct Callbacks {
        std::function<void(const MenuBarItem& item, std::uint32_t timestamp)> chosen;
        // The item itself was clicked (hosts that do not open the menu).
        std::function<void(std::uint32_t timestamp)> activated;
        std::function<void(bool hostShowsItem)> hostChanged;
    };

    // Exports on `connection` (which it keeps a reference to). Throws
    // std::runtime_error when an object cannot be exported.
    StatusNotifierItem(GDBusConnection* connection, Callbacks callbacks, std::string iconThemePath = {});
    ~StatusNotifierItem();
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    void setItems(std::vector<MenuBarItem> items);

    const std::string& busName() const;
    const MenuBarMenu& menu() const;
    bool hostShowsItem() const;

    // The fallback glyph: 18 x 18, ARGB32 in network byte order.
    static std::vector<std::uint8_t> iconPixmap();
    // "_" doubled.
    static std::string dbusMenuLabel(const std::string& title);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace corvelane
