// How long the desktop program takes from its start to its page holding the
// reply of its first list_database_tasks over 1,000 tasks, against a bare
// program doing the least the same way (this program run with --bare: a GTK
// window, one WebKitGTK view on the same scheme and folder, a handler
// answering with the same 1,000 rows read beforehand). Both end alike: the
// page writes one row through its bridge, and the bench, polling the
// database every 2 ms, stops the clock when it is there. Each side runs
// several times on a fresh copy of the database; the medians are printed,
// `ratio=` last. Needs a display (xvfb-run -a).
#include "BenchEngine.h"
#include "BenchFolder.h"
#include "core/store/StoreConnection.h"
#include "BenchStats.h"

#include "app/bridge/BridgeReply.h"
#include "app/bridge/BridgeRows.h"
#include "app/shell/ReactUISchemeResolver.h"
#include "core/base/Clock.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"
#include "platform/webkit/GtkRuntime.h"
#include "platform/webkit/WebKitScriptMessages.h"
#include "platform/webkit/WebKitURIScheme.h"
#include "platform/webkit/WebKitViewHandle.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable; spawnProgram copies the inherited
// environment from it.
extern char** environ;

namespace fs = std::filesystem;
using namespace corvelane;

namespace {

// The seeded rows, the list read for the rows file and the bare program's new task all use this
// id, so they must agree on it.
constexpr const char* kWorkspace = "wsp_macos_local";
constexpr int kTasks = 1000;
constexpr int kRuns = 7;
// The title that ends a run, here listed:1000. The page builds it from the length of the list it
// received, so a short or empty reply gives another title and the run does not count as done. The
// seeded titles start with "Task " and cannot match it.
const std::string kDoneTitle = "listed:" + std::to_string(kTasks);

// The page both sides load. Each post gets an id (b1, then b2) and a promise that
// __corvelaneNativeResolve settles under that id; a reply with an unknown id is dropped. The
// create request goes out only after the list reply has arrived and been turned into an array, so
// the row in the database marks that moment.
constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><script>\n"
    "const bridge = window.webkit.messageHandlers.corvelaneNative;\n"
    "const pending = new Map(); let next = 0;\n"
    "window.__corvelaneNativeResolve = (id, result, error) => { const f = pending.get(id); pending.delete(id);"
    " if (f) f(result); };\n"
    "const post = (channel, payload) => new Promise((resolve) => { const id = 'b' + (++next);"
    " pending.set(id, resolve); bridge.postMessage({ id, channel, payload }); });\n"
    "post('list_database_tasks', {}).then((rows) =>"
    " post('create_database_task', { input: { title: 'listed:' + rows.length } }));\n"
    "</script></head><body>bench</body></html>\n";

// ---- The bare program ------------------------------------------------------

struct Bare {
    // Shared with the gateway, which writes through the same store.
    std::shared_ptr<SQLiteTaskStore> store;
    std::unique_ptr<WriteGateway> gateway;
    // The list reply as ready JSON text, loaded before the window exists, so answering costs no
    // query and no conversion.
    std::string rowsJSON;
};

// The child side of --bare: sets up the store, the scheme, the message handler and the window in
// that order, then runs the main loop until SIGTERM. Returns 1 when GTK cannot start.
int runBare(const fs::path& ui, const fs::path& database, const fs::path& rowsFile) {
    if (!platform::startGtk()) return 1;
    Bare bare;
    bare.store = std::make_shared<SQLiteTaskStore>(database.string());
    bare.gateway = std::make_unique<WriteGateway>(bare.store, std::make_shared<SystemClock>(), standardNoteWriteHooks(*bench::benchEngine()));
    std::ifstream in(rowsFile);
    bare.rowsJSON.assign(std::istreambuf_iterator<char>(in), {});

    WebKitWebContext* context = webkit_web_context_new();
    // The scheme handler captures this shared pointer by value and so keeps the resolver alive for
    // as long as the handler itself exists.
    auto resolver = std::make_shared<ReactUISchemeResolver>(ui);
    platform::bindURIScheme(
        context, "corvelane",
        [resolver](const std::string& uri) -> std::optional<platform::URISchemeBody> {
            try {
                auto response = resolver->answer(uri);
                return platform::URISchemeBody{response.mimeType, response.textEncodingName, response.data};
            } catch (const ReactUISchemeError&) {
                // A resolver error becomes an empty answer here, so it does not leave the handler
                // as an exception.
                return std::nullopt;
            }
        },
        ReactUISchemeError::fileDoesNotExistCode);
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    // The context and the content manager can be given to a web view only while it is constructed,
    // hence g_object_new with properties.
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, nullptr));
    // The handler refers to bare, a local of this function, which stays alive because the main
    // loop runs inside the same call.
    platform::receiveScriptMessages(manager, WEBKIT_WEB_VIEW(view), "corvelaneNative",
                                    [&bare](const std::string& json, WebKitWebView* from) {
                                        if (!from) return;
                                        // With exceptions turned off, malformed text gives a
                                        // discarded value, which is not an object, so the next
                                        // line drops it.
                                        auto message = nlohmann::json::parse(json, nullptr, false);
                                        if (!message.is_object()) return;
                                        const std::string id = message.value("id", "");
                                        const std::string channel = message.value("channel", "");
                                        // Other channels are answered with null, so the page's
                                        // promise still settles.
                                        std::string result = "null";
                                        if (channel == "list_database_tasks") {
                                            result = bare.rowsJSON;
                                        } else if (channel == "create_database_task") {
                                            // This write is what the waiting bench looks for. It
                                            // goes through the gateway like the seeded tasks, and
                                            // the reply has the same row form as the list.
                                            const auto title = message["payload"]["input"].value("title", "");
                                            result = BridgeRows::taskRow(
                                                         bare.gateway->createTask(title, kWorkspace, "local"))
                                                         .dump();
                                        }
                                        // The id is dumped as JSON so that it arrives as a quoted
                                        // string. The result is already JSON text and is placed in
                                        // the script as it is, with no second encoding.
                                        const std::string script = "window.__corvelaneNativeResolve?.(" +
                                                                   nlohmann::json(id).dump() + "," + result + ",null);";
                                        platform::WebKitViewHandle(from).evaluate(script);
                                    });
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 760);
    gtk_window_set_child(GTK_WINDOW(window), view);
    // Loaded last, once the handler is registered, because the script in the page's head posts its
    // first message immediately.
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "corvelane://app/index.html");
    gtk_window_present(GTK_WINDOW(window));
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // GLib runs this callback from the main loop and not inside the signal handler, so it may call
    // g_main_loop_quit. timeRun sends the signal when its wait is over.
    g_unix_signal_add(SIGTERM, [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
    }, loop);
    g_main_loop_run(loop);
    // The view needs no unref of its own: the window took over its floating reference when it
    // became the child. The manager and the context were created with a reference held here.
    gtk_window_destroy(GTK_WINDOW(window));
    g_object_unref(manager);
    g_object_unref(context);
    return 0;
}

// ---- The bench -------------------------------------------------------------

bool hasRow(const fs::path& database) {
    // Opens a new connection for each poll. A failure to open, prepare or step just means "not
    // yet", and the caller asks again.
    sqlite3* db = nullptr;
    bool found = false;
    // Read-only, so a poll can neither create the file nor change what the program under test
    // works on.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // Waits up to 50 ms for a lock held by the writer. If it is still held then, the step
        // returns no row and the poll counts as a miss.
        sqlite3_busy_timeout(db, 50);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "select 1 from tasks where title = ?;", -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, kDoneTitle.c_str(), -1, SQLITE_TRANSIENT);
            found = sqlite3_step(statement) == SQLITE_ROW;
        }
        // Finalized before the close, since SQLite refuses to close a connection that still has
        // statements. Both calls accept null, so the failure paths need no branches.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return found;
}

// Starts the program without waiting for it and returns its process id, which the caller has to
// reap. Throws if the start fails.
pid_t spawnProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
                   const fs::path& errorFile) {
    std::vector<std::string> envText;
    for (char** entry = environ; *entry; ++entry) envText.emplace_back(*entry);
    envText.insert(envText.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    // The pointers lead into the strings of envText, so that vector must be complete before this
    // loop and unchanged until the spawn. The same holds for argText below.
    for (auto& text : envText) envp.push_back(text.data());
    // posix_spawn finds the end of both arrays by a null pointer.
    envp.push_back(nullptr);
    std::vector<std::string> argText = arguments;
    std::vector<char*> argv;
    for (auto& text : argText) argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's error output is appended, so the runs of one side collect in the same file.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the first argument must be a usable path. It reports
    // failure through its return value, not through errno.
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + arguments[0]);
    return pid;
}

// One timed run: start to the page's row in the database.
double timeRun(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               const fs::path& database, const fs::path& errorFile) {
    // Taken before the spawn, so creating the process is part of the measured time.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawnProgram(arguments, environment, errorFile);
    const auto deadline = start + std::chrono::seconds(60);
    bool done = false;
    // The row is looked for before the deadline is checked, so there is at least one look. The
    // pause between looks means the result can be late by about one poll.
    while (!(done = hasRow(database)) && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // A program that has already ended stops the wait here with done still false, which leads
        // to the exception below and not to a full minute of polling.
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Read before the signal is sent, so shutting the program down does not count.
    const double elapsed = bench::millisecondsSince(start);
    kill(pid, SIGTERM);
    int status = 0;
    // Waits for the child to end, so its shutdown does not run into the next measurement.
    waitpid(pid, &status, 0);
    if (!done) throw std::runtime_error("the page never wrote its row; see " + errorFile.string());
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    // The order is page folder, database, rows file and must match the argument list built for the
    // bare side in the loop below. It comes before the scratch folder is made, so a child does not
    // create one.
    if (argc == 5 && std::string(argv[1]) == "--bare") return runBare(argv[2], argv[3], argv[4]);
    if (argc > 1) {
        std::fprintf(stderr, "usage: startup (under a display; it runs %s and itself with --bare)\n",
                     CORVELANE_DESKTOP_PROGRAM);
        return 2;
    }
    const auto scratch = bench::scratchFolder("startup");
    if (!scratch) return 1;
    const fs::path home = *scratch;
    int status = 0;
    try {
        const fs::path ui = home / "ui";
        fs::create_directories(ui);
        std::ofstream(ui / "index.html") << kPage;
        // The template database. Every run works on a copy because a run leaves its finishing row
        // behind: a second run on the same file would find that row at once and stop the clock too
        // early.
        const fs::path seeded = home / "seeded.sqlite3";
        const fs::path rowsFile = home / "rows.json";
        {
            // The inner block closes the gateway and the store before the file is copied.
            auto store = std::make_shared<SQLiteTaskStore>(seeded.string());
            // A fixed clock gives all the seeded tasks the same time and makes the data equal from
            // one bench run to the next.
            WriteGateway gateway(store, std::make_shared<FixedClock>("2026-03-01T09:00:00Z"), standardNoteWriteHooks(*bench::benchEngine()));
            // One transaction around the whole seed, so the 1,000 creates do not each pay for a
            // commit.
            store->transaction([&] {
                for (int i = 0; i < kTasks; ++i) gateway.createTask("Task " + std::to_string(i), kWorkspace, "local");
            });
            nlohmann::json rows = nlohmann::json::array();
            for (const auto& task : store->listTasks(kWorkspace, false)) rows.push_back(BridgeRows::taskRow(task));
            std::ofstream(rowsFile) << rows.dump();
            // copy_file takes only the main database file. The checkpoint moves what is still in
            // the write-ahead log into it; without that the copies could lack rows.
            StoreConnection::of(*store).execute("pragma wal_checkpoint(truncate);");
        }
        // Both sides get this same list. The desktop program gets its database path in one more
        // variable, while the bare side receives it as an argument.
        const std::vector<std::string> environment = {
            "HOME=" + (home / "home").string(),
            "XDG_DATA_HOME=" + (home / "home" / "data").string(),
            "XDG_CONFIG_HOME=" + (home / "home" / "config").string(),
            "XDG_CACHE_HOME=" + (home / "home" / "cache").string(),
            "CORVELANE_REACT_UI_PATH=" + ui.string(),
            "GTK_A11Y=none",
            "WEBKIT_A11Y_BUS_ADDRESS=",
        };
        // Resolves the link to the real path of this program, which the spawn needs and which does
        // not depend on how the bench was called.
        const std::string self = fs::canonical("/proc/self/exe").string();
        std::vector<double> ours;
        std::vector<double> bare;
        // The two sides take turns, so a change in the machine's load during the bench touches
        // both and not just one.
        for (int run = 0; run < kRuns; ++run) {
            const fs::path database = home / ("run" + std::to_string(run) + ".sqlite3");
            fs::copy_file(seeded, database);
            auto env = environment;
            env.push_back("CORVELANE_NATIVE_DB_PATH=" + database.string());
            ours.push_back(timeRun({CORVELANE_DESKTOP_PROGRAM}, env, database, home / "corvelane.stderr"));

            const fs::path bareDatabase = home / ("bare" + std::to_string(run) + ".sqlite3");
            fs::copy_file(seeded, bareDatabase);
            bare.push_back(timeRun({self, "--bare", ui.string(), bareDatabase.string(), rowsFile.string()},
                                   environment, bareDatabase, home / "bare.stderr"));
        }
        const double oursMedian = bench::median(ours);
        const double bareMedian = bench::median(bare);
        std::printf("corvelane start to its page's first list reply (%d tasks), median of %d: %8.1f ms\n", kTasks,
                    kRuns, oursMedian);
        std::printf("bare window + view + scheme + handler, same page and rows, median of %d: %8.1f ms\n", kRuns,
                    bareMedian);
        // Above 1 the desktop program is slower than the bare one: 600 ms against 400 ms gives
        // 1.500.
        std::printf("ratio=%.3f\n", oursMedian / bareMedian);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup failed: %s\n", error.what());
        status = 1;
    }
    // The cleanup is outside the try block, so it uses the form that reports through an error code
    // and does not throw. A folder that cannot be removed does not change the exit status.
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return status;
}
