// The create-task shortcut over a database file of the test's own (the
// override variable, as a running program would be pointed at it), through
// the command line the program reads before GTK starts: the row, the widget
// snapshot it rewrites, and what a blank title leaves behind.
#include "support/TestEngine.h"
#include "app/shell/shortcuts/ShortcutArguments.h"
#include "app/shell/shortcuts/IntentError.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/snapshot/WidgetSnapshotStore.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace corvelane {
namespace {

// Must be the workspace the shortcut settles on for these databases, since the tests both seed and
// read back under this id.
constexpr const char* kWorkspace = "wsp_macos_local";

struct SystemShortcut : ::testing::Test {
    // Declared before database and group, whose initialisers build paths from it; members are
    // initialised in declaration order.
    test::TempDir dir;
    std::string database = dir.file("corvelane.sqlite3");
    // Time stands still until a test calls set, so timestamps can be compared as exact text.
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>("2026-03-01T09:00:00Z");
    FixedAppGroupContainer group{dir.path() / "group"};

    void SetUp() override { std::filesystem::create_directories(dir.path() / "group"); }

    // Builds new seams for each run, but they point at the fixture's members, so successive runs
    // share one database, clock and list of opened links. The lambdas capture this and must not
    // outlive the fixture.
    ShortcutSeams seams() {
        ShortcutSeams seams;
        seams.createTaskContext = [this] {
            CreateTaskShortcutContext context;
            context.environment = {{"CORVELANE_NATIVE_DB_PATH", database}};
            context.bundle = BundleInfo{"app.corvelane.macos", std::nullopt};
            // A second container over the same folder as group, so the snapshot the shortcut
            // writes is the one the tests read through group.
            context.appGroup = std::make_shared<FixedAppGroupContainer>(dir.path() / "group");
            context.clock = clock;
            context.engine = test::testEngine();
            return context;
        };
        // Records the link instead of opening it. The 0 returned here stands for success, and the
        // run then reports 0 as well.
        seams.openURL = [this](const std::string& url) {
            opened.push_back(url);
            return 0;
        };
        return seams;
    }
    // Clears the error text first, so each run is judged on its own output. An empty result means
    // the arguments are no shortcut and the program should start as usual.
    std::optional<int> run(std::vector<std::string> arguments) {
        errors.str("");
        return runShortcutArguments(arguments, seams(), errors);
    }
    // Reads through a fresh store on each call, so it sees what is in the file. Passing true
    // includes archived tasks.
    std::vector<std::string> titles() {
        SQLiteTaskStore store(database);
        std::vector<std::string> out;
        for (const auto& task : store.listTasks(kWorkspace, true)) out.push_back(task.title);
        return out;
    }

    std::ostringstream errors;
    std::vector<std::string> opened;
};

TEST_F(SystemShortcut, CreatesOneTrimmedTaskAndASnapshotOfEveryNonArchivedTask) {
    {
        auto store = std::make_shared<SQLiteTaskStore>(database);
        WriteGateway gateway(store, clock, standardNoteWriteHooks(*test::testEngine()));
        auto done = gateway.createTask("已完成的事", kWorkspace, "local");
        gateway.setTaskCompleted(done.id, kWorkspace, true);
        auto archived = gateway.createTask("归档的事", kWorkspace, "local");
        gateway.archiveTask(archived.id, kWorkspace, archived.revision);
    }
    // Moved on after seeding, so generatedAt shows that the snapshot was written by the shortcut
    // run and not dated from the earlier rows.
    clock->set("2026-03-01T10:15:00Z");

    EXPECT_EQ(run({"corvelane", "--create-task", "  Buy milk \n"}), 0);
    EXPECT_EQ(errors.str(), "");

    SQLiteTaskStore store(database);
    // Passing false leaves out the archived task: of the three rows, the completed one and the new
    // one remain.
    const auto live = store.listTasks(kWorkspace, false);
    ASSERT_EQ(live.size(), 2u);
    const auto snapshot = WidgetSnapshotStore::read(group);
    EXPECT_EQ(snapshot.workspaceId, kWorkspace);
    EXPECT_EQ(snapshot.generatedAt, "2026-03-01T10:15:00Z");
    ASSERT_EQ(snapshot.tasks.size(), 2u);
    // A map ignores order, and two tasks with one title would collapse into one entry; the size
    // check above and the id comparison below cover both.
    std::map<std::string, bool> completedByTitle;
    for (const auto& task : snapshot.tasks) completedByTitle[task.title] = task.isCompleted;
    EXPECT_EQ(completedByTitle, (std::map<std::string, bool>{{"Buy milk", false}, {"已完成的事", true}}));
    for (std::size_t i = 0; i < live.size(); ++i) EXPECT_EQ(snapshot.tasks[i].id, live[i].id) << "listed order";
    // Counts over archived rows too, and by the trimmed title, so a second row written anywhere in
    // the workspace would show.
    int buyMilk = 0;
    for (const auto& title : titles()) buyMilk += title == "Buy milk";
    EXPECT_EQ(buyMilk, 1);
}

TEST_F(SystemShortcut, ABlankTitleFailsWithEmptyTitleAndWritesNothing) {
    // The ideographic space U+3000 counts as blank along with the ASCII ones. The last case has no
    // value at all and is still a failed shortcut with status 1, not an unrecognised command line.
    const std::vector<std::vector<std::string>> blanks = {
        {"corvelane", "--create-task", " \n\t \u3000\r\n"},
        {"corvelane", "--create-task", ""},
        {"corvelane", "--create-task=  "},
        {"corvelane", "--create-task"},
    };
    for (const auto& arguments : blanks) {
        SCOPED_TRACE(arguments.back());
        EXPECT_EQ(run(arguments), 1);
        EXPECT_EQ(errors.str(), "corvelane: cannot create the task: the task's title is blank\n");
    }
    EXPECT_FALSE(std::filesystem::exists(database)) << "a blank title must not even open the store";
    EXPECT_FALSE(std::filesystem::exists(*WidgetSnapshotStore::url(group)));
    // One level below the command line the same blank title is an exception; run turns it into the
    // message and the status.
    EXPECT_THROW(createTaskFromShortcut("\n", seams().createTaskContext()), IntentError);
}

TEST_F(SystemShortcut, AStoreThatCannotOpenFailsWithItsErrorText) {
    // A folder where the database file should be.
    std::filesystem::create_directories(database);
    EXPECT_EQ(run({"corvelane", "--create-task", "Buy milk"}), 1);
    EXPECT_NE(errors.str(), "");
    // Only a fragment is matched, because the full wording belongs to the database layer.
    EXPECT_NE(errors.str().find("sqlite"), std::string::npos) << errors.str();
}

TEST_F(SystemShortcut, OpenShortcutsHandTheirLinksOverAndOtherCommandLinesAreNoShortcut) {
    EXPECT_EQ(run({"corvelane", "--open-today"}), 0);
    EXPECT_EQ(run({"corvelane", "--open-compose"}), 0);
    EXPECT_EQ(opened, (std::vector<std::string>{"corvelane://today", "corvelane://compose"}));
    EXPECT_EQ(run({"corvelane"}), std::nullopt);
    EXPECT_EQ(run({"corvelane", "corvelane://today"}), std::nullopt);
    // A longer option that merely begins with the known name is not taken for it, while the form
    // with an equals sign, used above, is.
    EXPECT_EQ(run({"corvelane", "--create-taskx", "a"}), std::nullopt);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(database));
}

}  // namespace
}  // namespace corvelane
