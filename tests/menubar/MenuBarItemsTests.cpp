// The menu-bar entries: their order, titles in both languages, which are
// enabled and what they carry, with and without a workspace model; and the
// ids of the exported menu, never reused across rebuilds.
#include "app/shell/menubar/MenuBarItems.h"
#include "app/shell/menubar/MenuBarMenu.h"
#include "platform/UserDefaults.h"
#include "support/FixedSeconds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace corvelane {
namespace {

// Fills only the id and the title, which come back in the listing as "交房租->tsk_1". Every other
// field keeps its TaskRecord default.
TaskRecord task(std::string id, std::string title) {
    TaskRecord record;
    record.id = std::move(id);
    record.title = std::move(title);
    return record;
}

// One line per entry: "-" for a separator, else the title, then "|off" for a
// disabled entry and "->" with the represented object where there is one.
std::vector<std::string> lines(const std::vector<MenuBarItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        // Separators leave the loop here, so nothing else they carry shows up in a comparison.
        if (item.kind == MenuBarItem::Kind::separator) {
            out.push_back("-");
            continue;
        }
        // The suffixes are appended in a fixed order, so an expected line has to spell them as
        // "|off", then "->object", then "|^Q".
        std::string line = item.title;
        if (!item.enabled) line += "|off";
        if (!item.representedObject.empty()) line += "->" + item.representedObject;
        if (item.hasQuitShortcut) line += "|^Q";
        out.push_back(line);
    }
    return out;
}

TEST(MenuBarItems, ListsTheGroupsOnlyWithAModelInBothLanguages) {
    // The total is set apart from the list on purpose: two tasks with a total of 7 must give the
    // heading "逾期任务 · 7" above just two entries. The empty today group must still show its heading
    // with 0 and a disabled placeholder.
    MenuBarTaskGroups groups;
    groups.overdueTasks = {task("tsk_1", "交房租"), task("tsk_2", "Call_Alice")};
    groups.overdueTotal = 7;
    groups.todayTotal = 0;

    // nullopt stands for having no model, which drops both groups. The view entries carry "逾期" and
    // "今天" in the English case too, so the represented object is not translated along with the
    // title.
    const struct {
        const char* name;
        std::optional<MenuBarTaskGroups> groups;
        MenuBarLanguage language;
        bool updates;
        std::vector<std::string> expected;
    } cases[] = {
        {"no model, Chinese",
         std::nullopt,
         MenuBarLanguage::chinese,
         false,
         {"快速记录", "-", "打开任务", "同步", "设置…", "-", "退出 Corvelane|^Q"}},
        {"no model, English, updates configured",
         std::nullopt,
         MenuBarLanguage::english,
         true,
         {"Quick Capture", "-", "Open Tasks", "Sync Now", "Settings…", "Check for Updates…", "-",
          "Quit Corvelane|^Q"}},
        {"model, Chinese",
         groups,
         MenuBarLanguage::chinese,
         false,
         {"快速记录", "-", "逾期任务 · 7|off", "交房租->tsk_1", "Call_Alice->tsk_2", "查看逾期任务->逾期", "-",
          "今日任务 · 0|off", "没有任务|off", "查看今日任务->今天", "-", "打开任务", "同步", "设置…", "-",
          "退出 Corvelane|^Q"}},
        {"model, English",
         groups,
         MenuBarLanguage::english,
         false,
         {"Quick Capture", "-", "Overdue · 7|off", "交房租->tsk_1", "Call_Alice->tsk_2", "View Overdue->逾期", "-",
          "Today · 0|off", "No tasks|off", "View Today->今天", "-", "Open Tasks", "Sync Now", "Settings…", "-",
          "Quit Corvelane|^Q"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines(menuBarItems(c.groups, c.language, c.updates)), c.expected);
    }
}

// Only today's group holds a task, so the overdue group contributes a heading and a placeholder,
// both without an action, before its openFilter. Separators count as none as well, which makes 16
// actions in menu order.
TEST(MenuBarItems, GivesEachEntryItsAction) {
    MenuBarTaskGroups groups;
    groups.todayTasks = {task("tsk_9", "x")};
    groups.todayTotal = 1;
    std::vector<MenuBarAction> actions;
    for (const auto& item : menuBarItems(groups, MenuBarLanguage::chinese, true)) actions.push_back(item.action);
    using A = MenuBarAction;
    EXPECT_EQ(actions, (std::vector<A>{A::quickCapture, A::none, A::none, A::none, A::openFilter, A::none, A::none,
                                       A::toggleTask, A::openFilter, A::none, A::openTasks, A::sync, A::openSettings,
                                       A::checkForUpdates, A::none, A::quit}));
}

TEST(MenuBarItems, PicksEnglishWhenTheLocaleSettingContainsEn) {
    test::TempDir dir;
    // The folder is new, so the first check runs with no locale stored and expects Chinese as the
    // default.
    UserDefaults defaults(dir.path() / "defaults.json", test::fixedSeconds());
    EXPECT_EQ(menuBarLanguage(defaults), MenuBarLanguage::chinese);
    // The setting is stored with its JSON quotes, so the language has to be found inside
    // "\"en-US\"" and not by comparing the whole value.
    defaults.setString("corvelane.setting.ui.locale", "\"en-US\"");
    EXPECT_EQ(menuBarLanguage(defaults), MenuBarLanguage::english);
    defaults.setString("corvelane.setting.ui.locale", "\"zh-CN\"");
    EXPECT_EQ(menuBarLanguage(defaults), MenuBarLanguage::chinese);
    // The match is case-sensitive: "EN" does not contain "en" and stays Chinese.
    EXPECT_EQ(menuBarLanguage(std::optional<std::string>("EN")), MenuBarLanguage::chinese);
}

TEST(MenuBarMenu, NumbersEveryRebuildWithFreshIds) {
    MenuBarMenu menu;
    EXPECT_EQ(menu.find(0), nullptr);
    const auto first = menu.rebuild(menuBarItems(std::nullopt, MenuBarLanguage::chinese, false));
    // A copy, because the next rebuild replaces the menu's own entries and the old ids are still
    // needed below.
    const auto oldEntries = menu.entries();
    ASSERT_EQ(oldEntries.size(), 7u);
    EXPECT_EQ(oldEntries.front().first, 1);
    // Separators take ids too: quick capture is 1, the separator 2 and "打开任务" 3.
    EXPECT_EQ(menu.find(3)->title, "打开任务");

    const auto second = menu.rebuild(menuBarItems(std::nullopt, MenuBarLanguage::english, false));
    EXPECT_GT(second, first);
    for (const auto& [id, item] : oldEntries) EXPECT_EQ(menu.find(id), nullptr) << "id " << id << " reused";
    // Numbering goes on where the last menu stopped: ids 1 to 7 first, then 8 onwards. A late
    // click on an old id therefore finds nothing instead of a different entry.
    EXPECT_EQ(menu.entries().front().first, oldEntries.back().first + 1);
    EXPECT_EQ(menu.find(menu.entries()[2].first)->title, "Open Tasks");
    // Zero stays unassigned after rebuilds as well; it is the id under which a tray host asks for
    // the menu's root.
    EXPECT_EQ(menu.find(0), nullptr);
    EXPECT_EQ(menu.find(1000), nullptr);
}

}  // namespace
}  // namespace corvelane
