/*
 * Numbers the entries anew on each rebuild and finds them by binary search, which relies on ids
 * being given out in menu order.
 */
#include "app/shell/menubar/MenuBarMenu.h"

#include <algorithm>

namespace corvelane {

std::uint32_t MenuBarMenu::rebuild(std::vector<MenuBarItem> items) {
    entries_.clear();
    entries_.reserve(items.size());
    // A first menu of 3 entries gets ids 1 to 3, and the next one starts at 4.
    for (auto& item : items) entries_.emplace_back(++lastId_, std::move(item));
    return ++revision_;
}

const MenuBarItem* MenuBarMenu::find(std::int32_t id) const {
    // Ids of one menu are consecutive and ascending.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const Entry& entry, std::int32_t wanted) { return entry.first < wanted; });
    return it != entries_.end() && it->first == id ? &it->second : nullptr;
}

}  // namespace corvelane
