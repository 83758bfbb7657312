// The menu-bar item over a real session bus (run under dbus-run-session): a
// stub tray watcher on a connection of its own gets the item's registration,
// the menu is read with GetLayout and clicked with Event as a tray host
// would, over a real workspace model on a store file.
#include "app/shell/menubar/MenuBarController.h"

#include "shell/ModelOnFile.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace corvelane {
namespace {

// Runs the default main context until `done` holds; false after 10 s.
template <typename Done>
bool pumpUntil(Done done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        // The iteration does not block, so the limit is still checked when no event ever comes.
        // The short sleep applies only when nothing was dispatched.
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Opens a connection apart from the process's shared one, so that the test's client and the stub
// tray each have a bus name of their own and reach the item as other programs would. The caller
// owns the result; null means that a failure has already been recorded.
GDBusConnection* privateConnection() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) {
        ADD_FAILURE() << "no session bus (run under dbus-run-session): " << error->message;
        g_error_free(error);
        return nullptr;
    }
    // Both flags are needed: one for the client's side of the authentication, the other for the
    // greeting to the bus that earns a unique name. Without that name the bus would route no
    // calls.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (!connection) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
    return connection;
}

// A method call answered while the main context runs (the item answers on
// that context too, so a blocking call would never get its reply).
GVariant* call(GDBusConnection* connection, const std::string& name, const char* path, const char* interface,
               const char* method, GVariant* parameters, const char* replyType = nullptr) {
    // Lives on this stack frame while the callback writes to it. The call gives up after 5 s and
    // pumpUntil after 10 s, so a missing answer arrives as an error while the frame still exists.
    // Keep the call's limit the lower one.
    struct Pending {
        bool done = false;
        GVariant* reply = nullptr;
        std::string error;
    } pending;
    g_dbus_connection_call(
        connection, name.c_str(), path, interface, method, parameters, replyType ? G_VARIANT_TYPE(replyType) : nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            GError* error = nullptr;
            // Yields either a reply or an error. In both cases `done` is set last, so the waiting
            // loop ends on a failed call too.
            p->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (error) {
                p->error = error->message;
                g_error_free(error);
            }
            p->done = true;
        },
        &pending);
    EXPECT_TRUE(pumpUntil([&] { return pending.done; }));
    EXPECT_EQ(pending.error, "") << method;
    // Null if the call failed, otherwise owned by the caller. An error has by then failed the
    // check above, with the method's name.
    return pending.reply;
}

// A tray watcher standing in for the desktop's: it owns the watcher's name on
// its own connection, records registrations and says whether a host runs.
class StubWatcher {
public:
    // hostRegistered is the fixed answer to whether a host runs. With false the watcher accepts
    // registrations but says that nobody would draw the item.
    explicit StubWatcher(GDBusConnection* connection, bool hostRegistered)
        : connection_(connection), hostRegistered_(hostRegistered) {
        static const char* xml = R"XML(<node><interface name="org.kde.StatusNotifierWatcher">
            <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
            <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
            <property name="ProtocolVersion" type="i" access="read"/>
            <signal name="StatusNotifierHostRegistered"/>
            </interface></node>)XML";
        node_ = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable table = {&StubWatcher::onCall, &StubWatcher::onProperty, nullptr, {}};
        registration_ = g_dbus_connection_register_object(connection_, "/StatusNotifierWatcher", node_->interfaces[0],
                                                          &table, this, nullptr, nullptr);
        // No callback for the acquired name is needed, since tests wait for the item's
        // registration, which can arrive only after the name is owned.
        owner_ = g_bus_own_name_on_connection(connection_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                                              nullptr, nullptr, nullptr, nullptr);
    }
    ~StubWatcher() { leave(); }
    // Giving up the name is what the item notices as the tray going away. The fields are cleared
    // afterwards, so the destructor does nothing more once a test has called this itself.
    void leave() {
        if (owner_) g_bus_unown_name(owner_);
        if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
        if (node_) g_dbus_node_info_unref(node_);
        owner_ = registration_ = 0;
        node_ = nullptr;
    }

    std::vector<std::string> registered;
    // Counts reads of the host property, so a test can tell that the item has asked even when the
    // answer changes nothing it could observe.
    int hostQuestions = 0;

private:
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       GDBusMethodInvocation* invocation, gpointer data) {
        const char* service = nullptr;
        // The string is borrowed from the parameters and copied by push_back. The empty reply
        // completes the item's registration call.
        g_variant_get(parameters, "(&s)", &service);
        static_cast<StubWatcher*>(data)->registered.push_back(service);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    static GVariant* onProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                                gpointer data) {
        // Answered before the counter, so that reading the protocol version is not taken for a
        // question about the host.
        if (std::string(name) == "ProtocolVersion") return g_variant_new_int32(0);
        ++static_cast<StubWatcher*>(data)->hostQuestions;
        return g_variant_new_boolean(static_cast<StubWatcher*>(data)->hostRegistered_);
    }

    // Not referenced: the test keeps the connection alive until the watcher is gone.
    GDBusConnection* connection_;
    bool hostRegistered_;
    GDBusNodeInfo* node_ = nullptr;
    guint registration_ = 0;
    guint owner_ = 0;
};

// Turns each call on the shell into a line of text. The event time is kept, as in "activate@42",
// to show that the click's timestamp is handed through.
struct RecordingShell final : MenuBarShell {
    std::vector<std::string> calls;
    void activate(std::uint32_t eventTime) override { calls.push_back("activate@" + std::to_string(eventTime)); }
    void quit() override { calls.push_back("quit"); }
    void checkForUpdates() override { calls.push_back("updates"); }
};

// A menu entry as a tray host sees it; type and label stay empty when the item does not send them.
struct Entry {
    std::int32_t id;
    std::string type;
    std::string label;
    bool enabled;
};

// The revision belongs to the whole menu and must grow with a rebuild; a failed read leaves it at
// 0 with no entries.
struct Layout {
    std::uint32_t revision = 0;
    std::vector<Entry> entries;
};

Layout readLayout(GDBusConnection* client, const std::string& name) {
    // An empty list of names asks for all properties; parent 0 with depth -1 asks for the whole
    // tree.
    const char* none[] = {nullptr};
    GVariant* reply = call(client, name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                           g_variant_new("(ii^as)", 0, -1, none), "(u(ia{sv}av))");
    Layout layout;
    if (!reply) return layout;
    GVariant* root = nullptr;
    // Takes the revision and the root in one step. "@" gives a new reference to the root, released
    // at the end with the rest.
    g_variant_get(reply, "(u@(ia{sv}av))", &layout.revision, &root);
    GVariant* children = g_variant_get_child_value(root, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        // Children travel as variants, so each one is unwrapped first; the box and its content are
        // separate references and both are released.
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        Entry entry{};
        GVariant* properties = nullptr;
        g_variant_get(child, "(i@a{sv}av)", &entry.id, &properties, nullptr);
        const char* text = nullptr;
        if (g_variant_lookup(properties, "type", "&s", &text)) entry.type = text;
        if (g_variant_lookup(properties, "label", "&s", &text)) entry.label = text;
        // An absent "enabled" means enabled in this menu protocol, and a failed lookup leaves the
        // variable as it was, so it starts as TRUE. It is a gboolean because "b" writes a full
        // int, more than a bool holds.
        gboolean enabled = TRUE;
        g_variant_lookup(properties, "enabled", "b", &enabled);
        entry.enabled = enabled;
        layout.entries.push_back(entry);
        g_variant_unref(properties);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(reply);
    return layout;
}

// Separators are told by their type, so a label is never mistaken for one and the lists compare
// like those of the other menu tests.
std::vector<std::string> labels(const Layout& layout) {
    std::vector<std::string> out;
    for (const auto& entry : layout.entries) out.push_back(entry.type == "separator" ? "-" : entry.label);
    return out;
}

// The item runs inside the test process on the default main context and the test talks to it
// through `client`. That is why each helper here goes through the pumping call() and none blocks.
struct MenuBarOverDBus : ::testing::Test {
    void SetUp() override {
        client = privateConnection();
        ASSERT_NE(client, nullptr);
        // A fixed time and a calendar at offset 0 make "today" and "overdue" the same on any
        // machine, whatever its clock and time zone.
        seams.now = [] { return static_cast<std::time_t>(*parseInternetDateTime(test::kNowText)); };
        seams.calendar = std::make_shared<FixedOffsetCalendar>(0);
        // Records each reported change in order, so tests can check the number of reports as well
        // as the last state.
        seams.hostChanged = [this](bool shows) { hostChanges.push_back(shows); };
    }
    void TearDown() override {
        // The controller goes first: it was started with the shell, the seams and the log of this
        // fixture, and its hostChanged callback writes to hostChanges.
        controller.reset();
        if (client) g_object_unref(client);
    }
    void start() {
        controller = MenuBarController::start(shell, seams, log);
        ASSERT_NE(controller, nullptr) << log.str();
    }
    // Asks the bus itself, not the controller, so the answer is what other programs would see. A
    // failed call counts as not owned.
    bool nameOwned(const std::string& name) {
        GVariant* reply = call(client, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", g_variant_new("(s)", name.c_str()), "(b)");
        gboolean owned = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        return owned;
    }
    // Sends what a tray host sends for a click. The timestamp 42 is arbitrary but fixed, and shows
    // up again as "activate@42" when the entry activates the window.
    void click(std::int32_t id) {
        GVariant* reply = call(client, controller->item().busName(), "/MenuBar", "com.canonical.dbusmenu", "Event",
                               g_variant_new("(isvu)", id, "clicked", g_variant_new_string(""), 42u));
        if (reply) g_variant_unref(reply);
    }

    GDBusConnection* client = nullptr;
    RecordingShell shell;
    MenuBarController::Seams seams;
    std::ostringstream log;
    std::vector<bool> hostChanges;
    std::unique_ptr<MenuBarController> controller;
};

TEST_F(MenuBarOverDBus, ExportsTheItemWithoutAWatcherAndRegistersWhenOneAppears) {
    start();
    const std::string name = controller->item().busName();
    EXPECT_EQ(name, "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1");
    // Owning the name takes a round trip to the bus, so it is awaited. The item must be reachable
    // although no watcher exists yet.
    ASSERT_TRUE(pumpUntil([&] { return nameOwned(name); }));
    EXPECT_FALSE(controller->item().hostShowsItem());

    // Read through the standard Properties interface, as a tray would. The value comes boxed in a
    // variant and has to be unwrapped before it is compared.
    GVariant* icon = call(client, name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                          g_variant_new("(ss)", "org.kde.StatusNotifierItem", "IconName"), "(v)");
    ASSERT_NE(icon, nullptr);
    GVariant* value = nullptr;
    g_variant_get(icon, "(v)", &value);
    EXPECT_STREQ(g_variant_get_string(value, nullptr), "corvelane-menubar-symbolic");
    g_variant_unref(value);
    g_variant_unref(icon);

    // The tray gets a third connection, kept for both watchers below, so the name changes hands
    // without any connection closing.
    GDBusConnection* trayConnection = privateConnection();
    ASSERT_NE(trayConnection, nullptr);
    {
        StubWatcher watcher(trayConnection, true);
        // Registration and the answer about the host arrive separately, so both are awaited before
        // either is checked.
        ASSERT_TRUE(pumpUntil([&] { return !watcher.registered.empty() && !hostChanges.empty(); }));
        EXPECT_EQ(watcher.registered, std::vector<std::string>{name});
        EXPECT_EQ(hostChanges, std::vector<bool>{true});
        EXPECT_TRUE(controller->item().hostShowsItem());
        // Called explicitly so the item's reaction can be awaited inside this block, before the
        // second watcher takes the same name.
        watcher.leave();
        ASSERT_TRUE(pumpUntil([&] { return hostChanges.size() == 2; }));
        EXPECT_FALSE(hostChanges.back());
    }
    {
        // A watcher without a host: registered, but nobody shows the item.
        StubWatcher watcher(trayConnection, false);
        // A question from the item proves that it looked for a host, which the registration alone
        // would not.
        ASSERT_TRUE(pumpUntil([&] { return !watcher.registered.empty() && watcher.hostQuestions > 0; }));
        // One more round trip to the item, behind the watcher's answer.
        g_variant_unref(call(client, name, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0),
                             "(b)"));
        EXPECT_FALSE(controller->item().hostShowsItem());
    }
    // The second watcher adds no entry: the item was already not shown, and only changes are
    // reported.
    EXPECT_EQ(hostChanges, (std::vector<bool>{true, false}));
    g_object_unref(trayConnection);
}

TEST_F(MenuBarOverDBus, ListsTheModelsTasksAndAClickCompletesOne) {
    test::ModelOnFile files;
    // Creates the task, then sets its due day in a second write that starts from the created
    // fields and names the created revision.
    const auto due = [&](const std::string& title, const std::string& day) {
        TaskRecord created = files.gateway.createTask(title, WorkspaceModel::kLocalWorkspaceId, "local");
        TaskFields fields = created.fields();
        fields.dueAt = day;
        files.gateway.updateTask(created.id, WorkspaceModel::kLocalWorkspaceId, fields, created.revision, {"local"});
    };
    // One digit completes the date: i = 1 gives 2026-02-21 and i = 7 gives 2026-02-27, all before
    // the day on which Buy_milk is due.
    for (int i = 1; i <= 7; ++i) due("逾期 " + std::to_string(i), "2026-02-2" + std::to_string(i));
    due("Buy_milk", "2026-03-01T18:00:00Z");
    auto model = files.open();
    start();
    controller->attach(model.get());
    const std::string name = controller->item().busName();

    const Layout first = readLayout(client, name);
    // Seven overdue tasks give a heading of 7 but five entries, and the label doubles the
    // underscore that the stored title has once.
    EXPECT_EQ(labels(first),
              (std::vector<std::string>{"快速记录", "-", "逾期任务 · 7", "逾期 1", "逾期 2", "逾期 3", "逾期 4", "逾期 5",
                                        "查看逾期任务", "-", "今日任务 · 1", "Buy__milk", "查看今日任务", "-",
                                        "打开任务", "同步", "设置…", "-", "退出 Corvelane"}));
    ASSERT_EQ(first.entries.size(), 19u);
    // The heading is plain text and cannot be clicked, while the task right below it can.
    EXPECT_FALSE(first.entries[2].enabled);
    EXPECT_TRUE(first.entries[3].enabled);

    // The shortcut is a list of key combinations, each a list of key names, so Control+Q prints
    // with two pairs of brackets inside the variant.
    GVariant* shortcut = call(client, name, "/MenuBar", "com.canonical.dbusmenu", "GetProperty",
                              g_variant_new("(is)", first.entries.back().id, "shortcut"), "(v)");
    ASSERT_NE(shortcut, nullptr);
    gchar* printed = g_variant_print(shortcut, FALSE);
    EXPECT_STREQ(printed, "(<[['Control', 'q']]>,)");
    g_free(printed);
    g_variant_unref(shortcut);

    struct Signal {
        int count = 0;
    } layoutUpdated;
    // Subscribed before the click, so the signal it causes cannot be missed. The callback writes
    // to a local, hence the unsubscribe before the test ends.
    const guint subscription = g_dbus_connection_signal_subscribe(
        client, name.c_str(), "com.canonical.dbusmenu", "LayoutUpdated", "/MenuBar", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
            ++static_cast<Signal*>(data)->count;
        },
        &layoutUpdated, nullptr);

    // Index 11 is "Buy__milk" in the list above. The id is kept because it goes stale with the
    // rebuild and is clicked once more later.
    const std::int32_t milk = first.entries[11].id;
    click(milk);
    ASSERT_TRUE(pumpUntil([&] { return layoutUpdated.count > 0; }));
    EXPECT_EQ(files.count("SELECT COUNT(*) FROM tasks WHERE title = 'Buy_milk' AND status = 'completed'"), 1);
    // Completing a task stays within the model: the window is not activated.
    EXPECT_TRUE(shell.calls.empty());

    const Layout second = readLayout(client, name);
    // A host compares revisions to know that its copy is old, so the rebuilt menu must carry a
    // higher one.
    EXPECT_GT(second.revision, first.revision);
    const auto after = labels(second);
    EXPECT_EQ(std::count(after.begin(), after.end(), "Buy__milk"), 0);
    EXPECT_EQ(after[10], "今日任务 · 0");
    EXPECT_EQ(after[11], "没有任务");

    // An id of the older menu acts on nothing, not on what stands there now.
    // (A click is acted on before its call is answered.)
    click(first.entries[3].id);
    // The count covers all tasks. It would be 2 had the old id of "逾期 1" completed that task, and
    // 0 had the second click on milk reopened it.
    click(milk);
    EXPECT_EQ(files.count("SELECT COUNT(*) FROM tasks WHERE status = 'completed'"), 1);

    click(second.entries[14].id);  // 打开任务
    // Exactly one call in the whole test, carrying the 42 that click() sent as the event's time.
    EXPECT_EQ(shell.calls, std::vector<std::string>{"activate@42"});
    g_dbus_connection_signal_unsubscribe(client, subscription);
    controller.reset();  // before the model it is attached to
}

}  // namespace
}  // namespace corvelane
