/*
 * Builds the menu as a flat list of values from the grouped tasks, the language and the update
 * flag. Small helpers make the three kinds of line (active entry, disabled text, separator), and
 * each task group is appended as a block that closes with its own separator. Without groups and
 * without the update check the list has 7 entries; two empty groups add 4 each, which makes 15.
 */
#include "app/shell/menubar/MenuBarItems.h"

#include "platform/UserDefaults.h"

namespace corvelane {
namespace {

constexpr const char* kLocaleKey = "corvelane.setting.ui.locale";

// Carries the chosen language through one build, so that each title is given in both languages
// where it is used.
struct Texts {
    MenuBarLanguage language;
    std::string pick(std::string_view chinese, std::string_view english) const {
        return std::string(language == MenuBarLanguage::english ? english : chinese);
    }
};

MenuBarItem entry(std::string title, MenuBarAction action, std::string represented = {}) {
    MenuBarItem item;
    item.title = std::move(title);
    item.action = action;
    item.representedObject = std::move(represented);
    return item;
}

// A line that is only read: it has no action and cannot be chosen.
MenuBarItem disabled(std::string title) {
    MenuBarItem item = entry(std::move(title), MenuBarAction::none);
    item.enabled = false;
    return item;
}

MenuBarItem separator() {
    MenuBarItem item;
    item.kind = MenuBarItem::Kind::separator;
    return item;
}

// Appends heading, tasks, the entry that opens the filter, and a separator. With 7 overdue tasks
// of which 5 are passed in, that is 8 entries under the heading "Overdue · 7".
void appendGroup(std::vector<MenuBarItem>& items, const Texts& texts, const std::string& label, std::int64_t total,
                 const std::vector<TaskRecord>& tasks, std::string_view filterRaw) {
    items.push_back(disabled(label + std::string(kGroupCountSeparator) + std::to_string(total)));
    // The task id travels with the entry, because titles need not be unique.
    for (const auto& task : tasks) items.push_back(entry(task.title, MenuBarAction::toggleTask, task.id));
    if (tasks.empty()) items.push_back(disabled(texts.pick("没有任务", "No tasks")));
    // The filter's raw text stays the same in both languages; only the title is translated.
    items.push_back(entry(texts.pick("查看", "View ") + label, MenuBarAction::openFilter, std::string(filterRaw)));
    items.push_back(separator());
}

}  // namespace

MenuBarLanguage menuBarLanguage(const std::optional<std::string>& localeSetting) {
    // A plain substring test: "en-US" gives English, while "zh-CN" or an absent setting gives
    // Chinese.
    return localeSetting && localeSetting->find("en") != std::string::npos ? MenuBarLanguage::english
                                                                          : MenuBarLanguage::chinese;
}

MenuBarLanguage menuBarLanguage(const UserDefaults& defaults) {
    return menuBarLanguage(defaults.stringForKey(kLocaleKey));
}

std::vector<MenuBarItem> menuBarItems(const std::optional<MenuBarTaskGroups>& groups, MenuBarLanguage language,
                                      bool updatesConfigured) {
    const Texts texts{language};
    std::vector<MenuBarItem> items;
    items.push_back(entry(texts.pick("快速记录", "Quick Capture"), MenuBarAction::quickCapture));
    items.push_back(separator());
    // Absent groups leave both blocks out, whereas present but empty groups still show their
    // headings and "No tasks".
    if (groups) {
        appendGroup(items, texts, texts.pick("逾期任务", "Overdue"), groups->overdueTotal, groups->overdueTasks,
                    kOverdueFilterRaw);
        appendGroup(items, texts, texts.pick("今日任务", "Today"), groups->todayTotal, groups->todayTasks,
                    kTodayFilterRaw);
    }
    items.push_back(entry(texts.pick("打开任务", "Open Tasks"), MenuBarAction::openTasks));
    items.push_back(entry(texts.pick("同步", "Sync Now"), MenuBarAction::sync));
    items.push_back(entry(texts.pick("设置…", "Settings…"), MenuBarAction::openSettings));
    if (updatesConfigured) items.push_back(entry(texts.pick("检查更新…", "Check for Updates…"), MenuBarAction::checkForUpdates));
    items.push_back(separator());
    MenuBarItem quit = entry(texts.pick("退出 Corvelane", "Quit Corvelane"), MenuBarAction::quit);
    quit.hasQuitShortcut = true;
    items.push_back(quit);
    return items;
}

}  // namespace corvelane
