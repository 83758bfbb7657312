// The entries of the menu-bar menu, in menu order, as plain values: the
// composer shortcut, the overdue and today groups (only while a workspace
// model is attached), opening the tasks, sync, settings, the update check
// (only when an update feed is configured) and Quit. Titles are picked in
// Chinese or English at the time of the build. Only Quit has a key shortcut;
// no entry shows a check mark. The export to the desktop's menu protocol and
// the actions live elsewhere: this is what the menu shows.
// Pure functions; any thread.
#pragma once

#include "app/shell/menubar/MenuBarTaskGrouping.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelane {

class UserDefaults;

enum class MenuBarAction { none, quickCapture, toggleTask, openFilter, openTasks, sync, openSettings, checkForUpdates, quit };

struct MenuBarItem {
    enum class Kind { entry, separator };

    Kind kind = Kind::entry;
    std::string title;  // empty for a separator
    MenuBarAction action = MenuBarAction::none;
    // The task id of a task entry, the filter's raw text of a filter entry.
    std::string representedObject;
    bool enabled = true;
    // Quit only: Control+Q.
    bool hasQuitShortcut = false;

    bool operator==(const MenuBarItem&) const = default;
};

enum class MenuBarLanguage { chinese, english };

// English exactly when the interface language setting
// "corvelane.setting.ui.locale" holds a text containing "en".
MenuBarLanguage menuBarLanguage(const UserDefaults& defaults);
MenuBarLanguage menuBarLanguage(const std::optional<std::string>& localeSetting);

inline constexpr std::string_view kOverdueFilterRaw = "逾期";
inline constexpr std::string_view kTodayFilterRaw = "今天";
inline constexpr std::string_view kGroupCountSeparator = " \u00B7 ";

// `groups` absent: no model is attached.
std::vector<MenuBarItem> menuBarItems(const std::optional<MenuBarTaskGroups>& groups, MenuBarLanguage language,
                                      bool updatesConfigured);

}  // namespace corvelane
