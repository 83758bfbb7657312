// The menu-bar item and the system shortcuts in the real desktop program (a
// child process on the test's display and session bus: run under
// xvfb-run -a dbus-run-session). The test plays the tray: a stub watcher
// gets the item's registration, reads the menu with GetLayout and clicks
// with Event, and the store file shows what the click did.
#include "support/TestEngine.h"
#include "ProgramRun.h"

#include "core/base/Clock.h"
#include "core/services/NoteBodyParsing.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/snapshot/WidgetSnapshotStore.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <memory>
#include <thread>

namespace corvelane::test {
namespace {

// The workspace seedTasks writes to by default, and the one completedCount reads.
constexpr const char* kWorkspace = "wsp_macos_local";

// Runs the test's default main context until done() holds, which is what lets the stub watcher's
// callbacks run at all. The condition is tested before any dispatch, so one that already holds
// returns at once. Iterations do not block and the sleep comes only when nothing was pending, so
// the deadline is looked at regularly; past it the result is false.
template <typename Done>
bool pumpUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Blocks for up to 10 s without running the default main context. That works here because the item
// answers from another process. A D-Bus error becomes a test failure and a null result; otherwise
// the caller owns the reply. A null replyType leaves the reply's type unchecked.
GVariant* call(GDBusConnection* connection, const std::string& name, const char* path, const char* interface,
               const char* method, GVariant* parameters, const char* replyType) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection, name.c_str(), path, interface, method, parameters,
                                                  replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (error) {
        ADD_FAILURE() << method << ": " << error->message;
        g_error_free(error);
    }
    return reply;
}

// Plays the desktop's tray watcher with a host, recording registrations.
struct TrayWatcher {
    // Registers the object before asking for the name, so the interface is in place by the time
    // anyone can find the watcher by name. The handlers are lambdas without captures, as C
    // callbacks must be, and reach the watcher through the data pointer.
    explicit TrayWatcher(GDBusConnection* bus) : connection(bus) {
        static const char* xml = R"XML(<node><interface name="org.kde.StatusNotifierWatcher">
            <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
            <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
            </interface></node>)XML";
        node = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable table = {
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer data) {
                // "&s" borrows the string from the parameters; push_back makes the copy that
                // outlives the call.
                const char* service = nullptr;
                g_variant_get(parameters, "(&s)", &service);
                static_cast<TrayWatcher*>(data)->registered.push_back(service);
                // An empty reply still has to be sent, or the registering side would wait until
                // its call timed out.
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**, gpointer) {
                // The interface declares a single property, so its name is not looked at: a host
                // is always reported as present.
                return g_variant_new_boolean(TRUE);
            },
            nullptr,
            {}};
        registration = g_dbus_connection_register_object(connection, "/StatusNotifierWatcher", node->interfaces[0],
                                                         &table, this, nullptr, nullptr);
        // The name is acquired asynchronously. `owned` turns true only while the main context
        // runs, hence the pumpUntil in startWithTray.
        owner = g_bus_own_name_on_connection(connection, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                                             [](GDBusConnection*, const gchar*, gpointer data) {
                                                 static_cast<TrayWatcher*>(data)->owned = true;
                                             },
                                             nullptr, this, nullptr);
    }
    // The name goes first, then the object whose callbacks hold a pointer to this watcher, and the
    // parsed interface description last, after the object that was registered from it.
    ~TrayWatcher() {
        g_bus_unown_name(owner);
        g_dbus_connection_unregister_object(connection, registration);
        g_dbus_node_info_unref(node);
    }
    // Borrowed: the watcher takes no reference, so the connection must outlive it.
    GDBusConnection* connection;
    GDBusNodeInfo* node = nullptr;
    guint registration = 0;
    guint owner = 0;
    bool owned = false;
    std::vector<std::string> registered;
};

// One top-level menu entry. The id is what a click has to send back, since labels can repeat.
struct MenuEntry {
    std::int32_t id;
    std::string label;  // "-" for a separator
};

std::vector<MenuEntry> readMenu(GDBusConnection* bus, const std::string& name) {
    // An empty property list asks for all properties. In the request below, parent 0 is the menu's
    // root and depth -1 the whole tree below it.
    const char* none[] = {nullptr};
    GVariant* reply = call(bus, name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                           g_variant_new("(ii^as)", 0, -1, none), "(u(ia{sv}av))");
    std::vector<MenuEntry> entries;
    if (!reply) return entries;
    // The reply is (revision, root) and the root is (id, properties, children), so child 1 and
    // then child 2 lead to the entries. A failed call has already returned an empty list.
    GVariant* root = g_variant_get_child_value(reply, 1);
    GVariant* children = g_variant_get_child_value(root, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* child = g_variant_get_variant(g_variant_get_child_value(children, i));
        MenuEntry entry{};
        GVariant* properties = nullptr;
        // "@a{sv}" hands out the property dictionary as a reference of its own, released below;
        // the null skips the entry's own children.
        g_variant_get(child, "(i@a{sv}av)", &entry.id, &properties, nullptr);
        const char* text = nullptr;
        // The type decides before the label does, so a separator becomes "-" whatever else it
        // carries. `text` points into `properties` and is copied into the entry before that is
        // released.
        if (g_variant_lookup(properties, "type", "&s", &text) && std::string(text) == "separator")
            entry.label = "-";
        else if (g_variant_lookup(properties, "label", "&s", &text))
            entry.label = text;
        entries.push_back(entry);
        g_variant_unref(properties);
        g_variant_unref(child);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(reply);
    return entries;
}

// Drops the ids, which differ from one rebuild to the next, so that whole menus can be compared by
// their text.
std::vector<std::string> labels(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.label);
    return out;
}

// Fills the store through the write gateway before the program starts. The overdue day is built
// from one digit, as in "2020-01-0" + "7", so `overdue` has to stay between 0 and 9.
void seedTasks(const std::filesystem::path& database, const std::string& workspace = kWorkspace, int overdue = 7) {
    auto store = std::make_shared<SQLiteTaskStore>(database.string());
    WriteGateway gateway(store, std::make_shared<SystemClock>(), standardNoteWriteHooks(*test::testEngine()));
    const auto dated = [&](const std::string& title, const std::string& day) {
        // A task is created by title alone and gets its due day in a second write. That write
        // starts from the created task's own fields, so only dueAt changes, and passes the
        // revision just created as the one it builds on.
        TaskRecord created = gateway.createTask(title, workspace, "local");
        TaskFields fields = created.fields();
        fields.dueAt = day;
        gateway.updateTask(created.id, workspace, fields, created.revision, {"local"});
    };
    for (int i = 1; i <= overdue; ++i) dated("逾期 " + std::to_string(i), "2020-01-0" + std::to_string(i));
    // Due on the machine's current local day, because the program runs on the real clock. The
    // underscore in the title is there for the label's escape: the menu must show "Buy__milk".
    dated("Buy_milk", localDateKey(std::time(nullptr)));
}

// Opens the store anew on each call, so polling it sees what the running program has written to
// the file since. Each comparison adds 0 or 1.
std::int64_t completedCount(const std::filesystem::path& database) {
    SQLiteTaskStore store(database.string());
    std::int64_t count = 0;
    for (const auto& task : store.listTasks(kWorkspace, true)) count += task.status == TaskStatus::completed;
    return count;
}

// The program on the test's session bus beside a tray watcher, with the
// fixture page.
class MenuBarProgram : public ::testing::Test {
protected:
    // A fatal failure here skips the test body but TearDown still runs, with `bus` null. The page
    // is copied into place before any test starts the program.
    void SetUp() override {
        GError* error = nullptr;
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        ASSERT_NE(bus, nullptr) << "run under dbus-run-session: " << (error ? error->message : "");
        copyFixtureInterface(run.interfaceFolder);
    }
    void TearDown() override {
        // The watcher unregisters itself over the connection, so it has to go before the fixture's
        // reference to the bus is dropped.
        watcher.reset();
        if (bus) g_object_unref(bus);
    }
    // Starts the program once a watcher owns the tray's name; its item's
    // bus name.
    std::string startWithTray() {
        // The watcher owns the name before the program starts, so the item finds a tray at its
        // first look. If no registration arrives in time the result is empty, which callers check
        // before they use it as a bus name.
        watcher = std::make_unique<TrayWatcher>(bus);
        EXPECT_TRUE(pumpUntil([&] { return watcher->owned; }));
        run.start();
        EXPECT_TRUE(pumpUntil([&] { return !watcher->registered.empty(); })) << run.standardError();
        return watcher->registered.empty() ? std::string() : watcher->registered.front();
    }

    GDBusConnection* bus = nullptr;
    // Declared before `run`, which is built on it. Members are destroyed in reverse, so the folder
    // outlives the program's run.
    TempDir dir;
    ProgramRun run{dir};
    std::unique_ptr<TrayWatcher> watcher;
};

TEST_F(MenuBarProgram, RegistersWithTheTrayListsTheTasksAndAClickCompletesOne) {
    seedTasks(run.database);
    const std::string registered = startWithTray();
    // The pid is the child's, so the name proves that the registration came from the program just
    // started.
    const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(run.pid()) + "-1";
    ASSERT_EQ(registered, name);
    // Exactly one registration: the item must not announce itself twice to the same watcher.
    EXPECT_EQ(watcher->registered, std::vector<std::string>{name});

    const auto menu = readMenu(bus, name);
    // Seven overdue tasks were seeded: the heading counts all 7, while only the first five are
    // listed above the entry that opens the rest.
    EXPECT_EQ(labels(menu),
              (std::vector<std::string>{"快速记录", "-", "逾期任务 · 7", "逾期 1", "逾期 2", "逾期 3", "逾期 4", "逾期 5",
                                        "查看逾期任务", "-", "今日任务 · 1", "Buy__milk", "查看今日任务", "-",
                                        "打开任务", "同步", "设置…", "-", "退出 Corvelane"}))
        << run.standardError();
    // Fatal on purpose, because entry 11 is used by index next. Counting from 0, the overdue
    // heading is 2, its tasks 3 to 7, today's heading 10 and "Buy__milk" 11.
    ASSERT_EQ(menu.size(), 19u);

    g_variant_unref(call(bus, name, "/MenuBar", "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", menu[11].id, "clicked", g_variant_new_int32(0), 0u), nullptr));
    // The completion is looked for in the store file and not in the menu, so it shows that the
    // click went all the way to a write.
    ASSERT_TRUE(pumpUntil([&] { return completedCount(run.database) == 1; })) << run.standardError();
    const auto after = labels(readMenu(bus, name));
    EXPECT_EQ(std::count(after.begin(), after.end(), "Buy__milk"), 0);
    // Still 19 entries: the placeholder "没有任务" takes the place of the one task that left today's
    // group.
    ASSERT_EQ(after.size(), 19u);
    EXPECT_EQ(after[11], "没有任务");

    // An exit code of 0 means the program handled SIGTERM and left by itself; a process killed by
    // the signal would have no such code.
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
}

// A store whose tasks all live in another workspace than the local one, and
// no workspace chosen: the window's page, the menu and the Today widget's
// snapshot all show that workspace.
TEST_F(MenuBarProgram, TheWindowTheMenuAndTheWidgetShowOneWorkspace) {
    // One overdue task and one for today, both outside kWorkspace, so both headings must read 1.
    // Falling back to the local workspace would show 0.
    seedTasks(run.database, "wsp_elsewhere", 1);
    const std::string name = startWithTray();
    ASSERT_FALSE(name.empty());
    const auto menu = labels(readMenu(bus, name));
    EXPECT_NE(std::find(menu.begin(), menu.end(), "今日任务 · 1"), menu.end()) << run.standardError();
    EXPECT_NE(std::find(menu.begin(), menu.end(), "Buy__milk"), menu.end());
    EXPECT_NE(std::find(menu.begin(), menu.end(), "逾期任务 · 1"), menu.end());

    // The fixture page reports through task titles: "listed:" is followed by a JSON array of the
    // titles it was given. The prefix is cut off before parsing.
    const auto listed = run.waitForTask("listed:");
    ASSERT_TRUE(listed) << run.standardError();
    const auto titles = nlohmann::json::parse(listed->substr(std::string("listed:").size()));
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Buy_milk"), titles.end()) << *listed;
    // The page's last report is awaited before the snapshot is read and the program stopped; the
    // same title is looked up again at the end.
    ASSERT_TRUE(run.waitForTask("ready")) << run.standardError();

    FixedAppGroupContainer group(run.home / "data" / WidgetSnapshotStore::appGroupIdentifier);
    const auto snapshot = WidgetSnapshotStore::read(group);
    EXPECT_EQ(snapshot.workspaceId, "wsp_elsewhere");
    std::vector<std::string> snapshotTitles;
    for (const auto& task : snapshot.tasks) snapshotTitles.push_back(task.title);
    EXPECT_NE(std::find(snapshotTitles.begin(), snapshotTitles.end(), "Buy_milk"), snapshotTitles.end());

    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
    // What the page wrote went to the same workspace.
    SQLiteTaskStore store(run.database.string());
    // Looked up by workspace after the program has exited, so a "ready" task written to the local
    // workspace would not be found.
    bool ready = false;
    for (const auto& task : store.listTasks("wsp_elsewhere", true)) ready = ready || task.title == "ready";
    EXPECT_TRUE(ready);
}

// Each further launch must exit with 0 while the first program keeps running, and the link has to
// turn up in the first program's log.
TEST(SystemShortcutProgram, OpenTodayHandsTheLinkToTheRunningProgram) {
    TempDir dir;
    ProgramRun run(dir);
    copyFixtureInterface(run.interfaceFolder);
    run.start();
    ASSERT_TRUE(run.waitForTask("listed:")) << run.standardError();
    EXPECT_EQ(run.launchAgain({"--open-today"}), std::optional<int>(0)) << run.standardError();
    EXPECT_EQ(run.launchAgain({"--open-compose"}), std::optional<int>(0)) << run.standardError();
    // The second process can be gone before the first has logged its link, so the log is polled
    // for up to 30 s. Only the compose link is waited for, being the last one sent; both are then
    // checked in one copy of the log.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (run.standardError().find("url=corvelane://compose") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string log = run.standardError();
    // The program's URL intake logs each link it queues.
    EXPECT_NE(log.find("path=app-open-delegate url=corvelane://today"), std::string::npos) << log;
    EXPECT_NE(log.find("path=app-open-delegate url=corvelane://compose"), std::string::npos) << log;
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
}

// The desktop entry's two actions, run as the desktop runs them (the
// program's name replaced by the built program) against the running program.
TEST(SystemShortcutProgram, DesktopEntryActionsOpenTodayAndCompose) {
    GKeyFile* entry = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(entry, CORVELANE_DESKTOP_ENTRY, G_KEY_FILE_NONE, nullptr));
    // Compared as raw text, so the order of the actions and the closing semicolon count too.
    gchar* actions = g_key_file_get_string(entry, "Desktop Entry", "Actions", nullptr);
    EXPECT_STREQ(actions, "open-today;open-compose;");
    g_free(actions);
    // Group names are "Desktop Action " plus an id from the Actions list, and each row gives the
    // link that its Exec line must pass on.
    const struct {
        const char* group;
        const char* name;
        const char* url;
    } expected[] = {
        {"Desktop Action open-today", "打开今日任务", "corvelane://today"},
        {"Desktop Action open-compose", "打开快速记录", "corvelane://compose"},
    };
    TempDir dir;
    ProgramRun run(dir);
    copyFixtureInterface(run.interfaceFolder);
    run.start();
    ASSERT_TRUE(run.waitForTask("listed:")) << run.standardError();
    for (const auto& action : expected) {
        SCOPED_TRACE(action.group);
        gchar* name = g_key_file_get_string(entry, action.group, "Name", nullptr);
        gchar* exec = g_key_file_get_string(entry, action.group, "Exec", nullptr);
        EXPECT_STREQ(name, action.name);
        ASSERT_NE(exec, nullptr);
        gint argc = 0;
        gchar** argv = nullptr;
        // Splits the command as a shell would, quotes included. The count is asserted before
        // argv[1] is read, and only that argument is passed on: launchAgain supplies the program.
        ASSERT_TRUE(g_shell_parse_argv(exec, &argc, &argv, nullptr));
        ASSERT_EQ(argc, 2);
        EXPECT_STREQ(argv[0], "corvelane");
        EXPECT_STREQ(argv[1], action.url);
        EXPECT_EQ(run.launchAgain({argv[1]}), std::optional<int>(0)) << run.standardError();
        g_strfreev(argv);
        g_free(name);
        g_free(exec);
        // Built from the table's own URL, since argv has been freed by now. Waiting inside the
        // loop ties each launch to its log line before the next action runs.
        const std::string queued = std::string("path=app-open-delegate url=") + action.url;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (run.standardError().find(queued) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_NE(run.standardError().find(queued), std::string::npos) << run.standardError();
    }
    g_key_file_free(entry);
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
}

TEST(SystemShortcutProgram, CreateTaskNeedsNoDisplayAndRefusesABlankTitle) {
    TempDir dir;
    ProgramRun run(dir);
    // Neither display variable has a value for these runs, so a command that tried to open a
    // window could not succeed.
    const std::map<std::string, std::optional<std::string>> headless = {{"DISPLAY", std::nullopt},
                                                                         {"WAYLAND_DISPLAY", std::nullopt}};
    // A title of spaces and a newline counts as blank. The command must exit with 1, print exactly
    // this one line and leave the store without a task.
    run.start({"--create-task", " \n "}, headless);
    EXPECT_EQ(run.wait(std::chrono::seconds(20)), std::optional<int>(1));
    EXPECT_EQ(run.standardError(), "corvelane: cannot create the task: the task's title is blank\n");
    EXPECT_TRUE(run.taskTitles().empty());

    // Whitespace around the title is trimmed and the space inside is kept: "  Buy milk \n" is
    // stored as "Buy milk".
    run.start({"--create-task", "  Buy milk \n"}, headless);
    EXPECT_EQ(run.wait(std::chrono::seconds(20)), std::optional<int>(0)) << run.standardError();
    EXPECT_EQ(run.taskTitles(), std::vector<std::string>{"Buy milk"});
    // The command also refreshes the widget's snapshot, although no window or menu ever ran. The
    // size is asserted before the first task is read.
    FixedAppGroupContainer group(run.home / "data" / WidgetSnapshotStore::appGroupIdentifier);
    const auto snapshot = WidgetSnapshotStore::read(group);
    ASSERT_EQ(snapshot.tasks.size(), 1u);
    EXPECT_EQ(snapshot.tasks[0].title, "Buy milk");
    EXPECT_FALSE(snapshot.tasks[0].isCompleted);
}

}  // namespace
}  // namespace corvelane::test
