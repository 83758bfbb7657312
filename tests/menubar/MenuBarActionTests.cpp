// What choosing a menu-bar entry does to a real workspace model over a store
// file: a task entry completes its task and the next menu lacks it, an entry
// of a task that has gone does nothing, the filter and section entries bring
// the window forward, and without a model nothing happens at all.
#include "app/shell/menubar/MenuBarActions.h"
#include "app/shell/menubar/MenuBarContent.h"
#include "app/shell/menubar/MenuBarMenu.h"

#include "shell/ModelOnFile.h"

#include <gtest/gtest.h>

namespace corvelane {
namespace {

// Runs menu entries against a workspace model opened on a store file and records what reaches the
// shell. Tasks are written first, then the model is opened, and rebuild() turns its state into
// menu entries at a fixed time. A test picks an entry by title, hands it to performMenuBarAction,
// and looks at the store, the model or the recorded calls. The menu does not follow the model by
// itself, so a test must rebuild it to see a change.
struct RecordingShell final : MenuBarShell {
    // Keeps the calls in order, with the event time in the text, so one comparison checks the
    // order and the times passed on.
    std::vector<std::string> calls;
    void activate(std::uint32_t eventTime) override { calls.push_back("activate@" + std::to_string(eventTime)); }
    void quit() override { calls.push_back("quit"); }
    void checkForUpdates() override { calls.push_back("updates"); }
};

struct MenuBarActionsOnModel : ::testing::Test {
    test::ModelOnFile files;
    // Stays null until a test assigns files.open(), and rebuild() accepts it as null.
    std::shared_ptr<WorkspaceModel> model;
    FixedOffsetCalendar utc{0};
    RecordingShell shell;
    MenuBarMenu menu;

    // Creation takes no date, so the due day needs a second write. It starts from the fields of
    // the new record to keep the others as they are.
    TaskRecord due(const std::string& title, const std::string& day) {
        TaskRecord created = files.gateway.createTask(title, WorkspaceModel::kLocalWorkspaceId, "local");
        TaskFields fields = created.fields();
        fields.dueAt = day;
        return files.gateway.updateTask(created.id, WorkspaceModel::kLocalWorkspaceId, fields, created.revision,
                                        {"local"});
    }
    void rebuild() {
        const auto now = static_cast<std::time_t>(*parseInternetDateTime(test::kNowText));
        // Titles are in Chinese here, so every lookup by title depends on this language.
        menu.rebuild(menuBarContent(model.get(), MenuBarLanguage::chinese, now, utc));
    }
    // Returns a reference into the menu, so copy the entry if it is to outlive a rebuild. A
    // missing title throws; has() is for tests where absence is a valid answer.
    const MenuBarItem& titled(const std::string& title) {
        for (const auto& [id, item] : menu.entries())
            if (item.title == title) return item;
        throw std::runtime_error("no entry " + title);
    }
    bool has(const std::string& title) {
        for (const auto& [id, item] : menu.entries())
            if (item.title == title) return true;
        return false;
    }
};

TEST_F(MenuBarActionsOnModel, ATaskEntryCompletesItsTaskAndTheNextMenuLacksIt) {
    due("交房租", "2026-02-27");
    due("买牛奶", "2026-03-01");
    model = files.open();
    rebuild();
    ASSERT_TRUE(has("交房租"));
    const MenuBarItem rent = titled("交房租");

    performMenuBarAction(rent, model.get(), shell, 5);
    // Asks the store file, so a change made only in the model would not pass.
    EXPECT_EQ(files.count("SELECT COUNT(*) FROM tasks WHERE title = '交房租' AND status = 'completed'"), 1);
    EXPECT_TRUE(shell.calls.empty()) << "ticking a task off must not raise the window";
    rebuild();
    EXPECT_FALSE(has("交房租"));
    // The overdue heading stays in the menu with a count of zero.
    EXPECT_TRUE(has("逾期任务 · 0"));
    EXPECT_TRUE(has("买牛奶"));
}

TEST_F(MenuBarActionsOnModel, AnEntryWhoseTaskHasGoneDoesNothing) {
    model = files.open();
    // Built by hand, since a menu over an empty store offers no task to tick off.
    MenuBarItem stale;
    stale.title = "gone";
    stale.action = MenuBarAction::toggleTask;
    stale.representedObject = "tsk_not_there";
    performMenuBarAction(stale, model.get(), shell, 0);
    EXPECT_EQ(files.count("SELECT COUNT(*) FROM tasks"), 0);
    // A vanished task is not reported as an error either.
    EXPECT_FALSE(model->errorMessage().has_value());
}

TEST_F(MenuBarActionsOnModel, FilterAndSectionEntriesBringTheWindowForward) {
    model = files.open();
    rebuild();
    // Each choice gets its own event time, so the recorded calls show which choice raised the
    // window.
    performMenuBarAction(titled("查看逾期任务"), model.get(), shell, 11);
    EXPECT_EQ(model->taskFilter(), WorkspaceModel::TaskFilter::overdue);
    performMenuBarAction(titled("查看今日任务"), model.get(), shell, 12);
    EXPECT_EQ(model->taskFilter(), WorkspaceModel::TaskFilter::today);
    performMenuBarAction(titled("设置…"), model.get(), shell, 13);
    EXPECT_EQ(model->section(), WorkspaceModel::Section::settings);
    performMenuBarAction(titled("快速记录"), model.get(), shell, 14);
    // Quick capture leaves the settings section chosen just before and opens the composer.
    EXPECT_EQ(model->section(), WorkspaceModel::Section::tasks);
    EXPECT_TRUE(model->isTaskComposerPresented());
    performMenuBarAction(titled("退出 Corvelane"), model.get(), shell, 15);
    // Quitting does not raise the window first, so there is no activate@15.
    EXPECT_EQ(shell.calls,
              (std::vector<std::string>{"activate@11", "activate@12", "activate@13", "activate@14", "quit"}));

    MenuBarItem unknownFilter = titled("查看逾期任务");
    // Only the capital letter makes the filter unknown. The entry must then do nothing at all: no
    // activation, and the filter stays on today.
    unknownFilter.representedObject = "Overdue";
    shell.calls.clear();
    performMenuBarAction(unknownFilter, model.get(), shell, 16);
    EXPECT_TRUE(shell.calls.empty());
    EXPECT_EQ(model->taskFilter(), WorkspaceModel::TaskFilter::today);
}

TEST_F(MenuBarActionsOnModel, WithoutAModelOnlyQuitActs) {
    rebuild();
    // Asserts that the menu without a model still has entries, or the loop below could prove
    // nothing.
    ASSERT_EQ(menu.entries().size(), 7u);
    for (const auto& [id, item] : menu.entries()) performMenuBarAction(item, nullptr, shell, 1);
    EXPECT_EQ(shell.calls, std::vector<std::string>{"quit"});
}

}  // namespace
}  // namespace corvelane
