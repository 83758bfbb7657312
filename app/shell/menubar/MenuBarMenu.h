// The menu-bar menu as the desktop's menu protocol numbers it: the current
// entries, each under an id, and a revision that grows with every rebuild.
// Ids are never reused across rebuilds (they keep counting up from the last
// one given out), so a click that names an entry of an older menu finds
// nothing instead of acting on whatever now stands in that place. Id 0 is the
// root and never an entry.
// One owner; main context only in the program (no lock).
#pragma once

#include "app/shell/menubar/MenuBarItems.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace corvelane {

class MenuBarMenu {
public:
    using Entry = std::pair<std::int32_t, MenuBarItem>;

    // Replaces every entry; returns the new revision.
    std::uint32_t rebuild(std::vector<MenuBarItem> items);

    std::uint32_t revision() const { return revision_; }
    const std::vector<Entry>& entries() const { return entries_; }
    // The entry under `id` in the current menu; null for the root, for ids of
    // older menus and for ids never given out.
    const MenuBarItem* find(std::int32_t id) const;

private:
    std::vector<Entry> entries_;
    std::int32_t lastId_ = 0;
    std::uint32_t revision_ = 0;
};

}  // namespace corvelane
