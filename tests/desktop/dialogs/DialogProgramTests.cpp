// The real desktop program's dialogs on the test's display (xvfb-run -a, no
// session bus, so the file choosers run in the program's own dialog
// process; one test puts a stand-in portal on a private bus): the page asks for a panel, the test plays the user in that other
// process through XTest, and reads the answers back from the database.
// While a panel lists the database's folder, the program keeps its SQLite
// locks (/proc/locks) and another process reads the database unharmed;
// termination ends the program with status 0 while a dialog is open; saved
// files get the user's modes.
#include "ProgramRun.h"
#include "SessionBus.h"
#include "XKeys.h"
#include "XWindows.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

extern char** environ;

namespace corvelane::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kDialogOption = "--internal-dialog-process";

void copyDialogFixture(const ProgramRun& run, const std::string& scenario) {
    std::filesystem::create_directories(run.interfaceFolder);
    std::filesystem::copy(CORVELANE_DIALOG_FIXTURE, run.interfaceFolder, std::filesystem::copy_options::recursive);
    std::ofstream(run.interfaceFolder / "scenario.js") << "export const scenario = '" << scenario << "';\n";
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The running dialog process the program started, if any.
std::optional<pid_t> dialogProcessOf(pid_t program) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::istringstream stat(fileText(entry.path() / "stat"));
        std::string pid, command, state;
        pid_t parent = 0;
        // The command is in parentheses and may hold blanks; what follows it
        // is the state and the parent.
        const std::string text = stat.str();
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 1));
        rest >> state >> parent;
        if (parent != program || state == "Z") continue;
        std::string commandLine = fileText(entry.path() / "cmdline");
        if (commandLine.find(kDialogOption) != std::string::npos) return std::stoi(name);
    }
    return std::nullopt;
}

std::optional<pid_t> waitForDialogProcess(pid_t program, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto pid = dialogProcessOf(program)) return pid;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

// Whether a process of that id still runs (a zombie has ended).
bool isRunning(pid_t pid) {
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && stat.substr(close + 2, 1) != "Z";
}

bool waitUntilEnded(pid_t pid, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (isRunning(pid)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The POSIX locks `pid` holds on `file`, as /proc/locks lists them.
int locksHeldOn(pid_t pid, const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return 0;
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    std::istringstream locks(fileText("/proc/locks"));
    int held = 0;
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, advisory, access, owner, where;
        fields >> number >> kind >> advisory >> access >> owner >> where;
        if (kind == "POSIX" && owner == std::to_string(pid) && where == device) ++held;
    }
    return held;
}

// Another process's reader (this test's), reading the database over and
// over while it lives, as a sqlite3 shell or the gateway server would.
class DatabaseReader {
public:
    explicit DatabaseReader(std::filesystem::path database) : thread_([this, database] {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            ++failures;
            sqlite3_close(db);
            return;
        }
        sqlite3_busy_timeout(db, 2000);
        while (!stop_) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "select count(*) from tasks;", -1, &statement, nullptr) != SQLITE_OK ||
                sqlite3_step(statement) != SQLITE_ROW) {
                ++failures;
            } else {
                ++reads;
            }
            sqlite3_finalize(statement);
            std::this_thread::sleep_for(10ms);
        }
        sqlite3_close(db);
    }) {}
    ~DatabaseReader() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<int> reads{0};
    std::atomic<int> failures{0};

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct DialogRun {
    TempDir dir;
    ProgramRun run{dir};
    XKeys keys;
    pid_t helper = 0;
    XWindowInfo window;

    // Starts the program on `scenario` and waits for its dialog process's
    // window (or, for "confirm", the program's second window).
    void start(const std::string& scenario) {
        copyDialogFixture(run, scenario);
        ASSERT_TRUE(keys.available()) << "no XTest on the display";
        run.start();
        ASSERT_TRUE(run.waitForTask("asking")) << run.standardError();
        auto pid = waitForDialogProcess(run.pid());
        ASSERT_TRUE(pid) << "no dialog process; " << run.standardError();
        helper = *pid;
        auto shown = waitForWindowOf(helper);
        ASSERT_TRUE(shown) << "the dialog process shows no window";
        window = *shown;
        pointAtDialog();
    }
    void pointAtDialog() {
        keys.movePointer(window.x + window.width / 2, window.y + window.height / 2);
        // The chooser takes keys once it has loaded its first folder.
        std::this_thread::sleep_for(700ms);
    }
    // Types a path into the chooser's location and confirms it.
    void choose(const std::filesystem::path& path) {
        keys.chord({"Control_L", "l"});
        std::this_thread::sleep_for(300ms);
        keys.type(path.string());
        std::this_thread::sleep_for(300ms);
        keys.chord({"Return"});
    }
    std::optional<json> answer() {
        auto title = run.waitForTask("answer:");
        if (!title) return std::nullopt;
        return json::parse(title->substr(std::string("answer:").size()));
    }
};

TEST(DialogProgram, AnOpenPanelListsTheDatabaseFolderInAnotherProcessAndTheLocksStay) {
    DialogRun dialog;
    const auto chosen = dialog.dir.path() / "notes.md";
    std::ofstream(chosen) << "# notes\n";
    ASSERT_NO_FATAL_FAILURE(dialog.start("open"));
    const auto shm = dialog.run.database.string() + "-shm";
    ASSERT_GT(locksHeldOn(dialog.run.pid(), shm), 0) << "the program holds its WAL index lock";
    DatabaseReader reader(dialog.run.database);
    // The location names the database's folder first, so the panel lists it
    // (store.sqlite3, its -wal and -shm beside notes.md).
    dialog.choose(chosen);
    auto answer = dialog.answer();
    ASSERT_TRUE(answer) << dialog.run.standardError();
    EXPECT_EQ(*answer, (json{{"result", chosen.string()}, {"error", nullptr}}));
    EXPECT_TRUE(waitUntilEnded(dialog.helper)) << "the dialog process ends with its answer";
    EXPECT_GT(locksHeldOn(dialog.run.pid(), shm), 0) << "the panel cost the program its lock";
    // The page's write after the panel reaches the other reader too.
    EXPECT_GT(reader.reads.load(), 0);
    EXPECT_EQ(reader.failures.load(), 0);
    EXPECT_EQ(dialog.run.stop(SIGTERM), std::optional<int>(0)) << dialog.run.standardError();
}

TEST(DialogProgram, AFolderPanelShowsItsTitleAndACancelAnswersNull) {
    DialogRun dialog;
    ASSERT_NO_FATAL_FAILURE(dialog.start("folder"));
    EXPECT_EQ(dialog.window.title, "选择文件夹");
    dialog.keys.chord({"Escape"});
    auto answer = dialog.answer();
    ASSERT_TRUE(answer) << dialog.run.standardError();
    EXPECT_EQ(*answer, (json{{"result", nullptr}, {"error", nullptr}}));
    EXPECT_EQ(dialog.run.stop(SIGTERM), std::optional<int>(0)) << dialog.run.standardError();
}

// Termination ends the program with status 0 while a dialog is open: the
// alert in the program, the panel in its dialog process, which goes too.
TEST(DialogProgram, TerminationEndsTheProgramWhileADialogIsOpen) {
    {
        TempDir dir;
        ProgramRun run(dir);
        copyDialogFixture(run, "confirm");
        run.start();
        ASSERT_TRUE(run.waitForTask("asking")) << run.standardError();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (mappedWindows().size() < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        // The main window and the alert (this suite runs alone on the display).
        ASSERT_GE(mappedWindows().size(), 2u) << "the alert is not on screen";
        EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
    }
    for (int signal : {SIGTERM, SIGINT}) {
        DialogRun dialog;
        ASSERT_NO_FATAL_FAILURE(dialog.start("open"));
        EXPECT_EQ(dialog.run.stop(signal), std::optional<int>(0)) << dialog.run.standardError();
        EXPECT_TRUE(waitUntilEnded(dialog.helper)) << "the dialog process outlived the program";
    }
}

mode_t modeOf(const std::filesystem::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 07777;
}

// A new file gets 0666 less the umask; a file saved over keeps its mode.
TEST(DialogProgram, SavedFilesGetTheUsersModes) {
    const mode_t before = ::umask(027);
    DialogRun save;
    const auto notes = save.dir.path() / "saved.md";
    save.start("save");
    ::umask(before);
    ASSERT_FALSE(HasFatalFailure());
    // The save panel's name field takes a whole path.
    save.keys.chord({"Control_L", "a"});
    save.keys.type(notes.string());
    save.keys.chord({"Return"});
    auto answer = save.answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (json{{"result", true}, {"error", nullptr}}));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (fileText(notes).empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(fileText(notes), "# 笔记\n");
    EXPECT_EQ(modeOf(notes), 0640u);
    EXPECT_EQ(save.run.stop(SIGTERM), std::optional<int>(0)) << save.run.standardError();

    DialogRun export_;
    const auto plan = export_.dir.path() / "plan.pdf";
    std::ofstream(plan) << "old";
    ::chmod(plan.c_str(), 0604);
    ASSERT_NO_FATAL_FAILURE(export_.start("export"));
    export_.keys.chord({"Control_L", "a"});
    export_.keys.type(plan.string());
    export_.keys.chord({"Return"});
    // GTK asks before it replaces a file; its default answer replaces. On a
    // loaded machine the question can take more than a second to show, and
    // a key pressed before it goes nowhere, so the answer is given again
    // until the file is written.
    const auto written = std::chrono::steady_clock::now() + 30s;
    auto nextAnswer = std::chrono::steady_clock::now() + 1s;
    while (fileText(plan).rfind("%PDF", 0) != 0 && std::chrono::steady_clock::now() < written) {
        if (std::chrono::steady_clock::now() >= nextAnswer) {
            export_.keys.chord({"Return"});
            nextAnswer = std::chrono::steady_clock::now() + 3s;
        }
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(fileText(plan).substr(0, 4), "%PDF") << export_.run.standardError();
    EXPECT_EQ(modeOf(plan), 0604u);
    EXPECT_EQ(export_.run.stop(SIGTERM), std::optional<int>(0)) << export_.run.standardError();
}

// The page's <input type=file> gets its chooser from the dialog process too.
TEST(DialogProgram, ThePagesFileInputChoosesInAnotherProcess) {
    TempDir dir;
    ProgramRun run(dir);
    copyDialogFixture(run, "input");
    const auto chosen = dir.path() / "notes.md";
    std::ofstream(chosen) << "# notes\n";
    XKeys keys;
    ASSERT_TRUE(keys.available());
    run.start();
    ASSERT_TRUE(run.waitForTask("asking")) << run.standardError();
    keys.movePointer(200, 200);
    keys.chord({"o"});
    auto helper = waitForDialogProcess(run.pid());
    ASSERT_TRUE(helper) << run.standardError();
    auto window = waitForWindowOf(*helper);
    ASSERT_TRUE(window);
    keys.movePointer(window->x + window->width / 2, window->y + window->height / 2);
    std::this_thread::sleep_for(700ms);
    keys.chord({"Control_L", "l"});
    std::this_thread::sleep_for(300ms);
    keys.type(chosen.string());
    std::this_thread::sleep_for(300ms);
    keys.chord({"Return"});
    EXPECT_EQ(run.waitForTask("picked:"), std::optional<std::string>("picked:notes.md")) << run.standardError();
    EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
}

// The test's stand-in for the desktop portal (FakePortal.cpp) on `bus`,
// answering every chooser with `answer`; ended with the object.
class FakePortal {
public:
    FakePortal(const SessionBus& bus, const std::filesystem::path& record, const std::string& answer) {
        int ends[2];
        if (::pipe(ends) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        std::vector<std::string> envText{"DBUS_SESSION_BUS_ADDRESS=" + bus.address()};
        for (char** entry = environ; *entry; ++entry) {
            if (std::string(*entry).rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) envText.emplace_back(*entry);
        }
        std::vector<char*> envp;
        for (auto& text : envText) envp.push_back(text.data());
        envp.push_back(nullptr);
        std::string program = CORVELANE_FAKE_PORTAL, recordText = record.string(), answerText = answer;
        char* argv[] = {program.data(), recordText.data(), answerText.data(), nullptr};
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        std::string line;
        char c = 0;
        while (pid_ > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        ::close(ends[0]);
        owned_ = line == "owned";
    }
    ~FakePortal() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    bool owned() const { return owned_; }

private:
    pid_t pid_ = -1;
    bool owned_ = false;
};

// With a portal on the session bus, the program asks it for the chooser and
// takes its answer; a portal that cannot show one (response 2), does not
// answer the call, or goes away before its answer is replaced by the
// program's own dialog process.
TEST(DialogProgram, ThePortalIsAskedFirstAndItsFailureFallsBackToTheDialogProcess) {
    struct Case {
        std::string scenario;
        std::string answer;          // "choose:" is followed by the case's file
        std::string chosen;          // the file under the case's folder, for "choose:"
        json result;                 // the page's result, if the portal answers
        std::string method;          // the portal method called
        std::vector<std::string> options;  // that the call's options hold
    };
    const std::vector<Case> cases{
        {"open", "choose:", "notes.md", "", "OpenFile", {"'multiple': <false>", "'handle_token': <'corvelane"}},
        {"folder", "choose:", "", "", "OpenFile", {"'directory': <true>"}},
        {"open", "cancel", "", nullptr, "OpenFile", {}},
        {"save", "choose:", "saved.md", true, "SaveFile", {"'current_name': <'notes"}},
        {"open", "fail", "", nullptr, "OpenFile", {}},
        {"open", "silent", "", nullptr, "OpenFile", {}},
        {"open", "vanish", "", nullptr, "OpenFile", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario + " " + c.answer);
        SessionBus bus;
        ASSERT_FALSE(bus.address().empty()) << "no dbus-daemon";
        TempDir dir;
        const auto chosen = c.chosen.empty() ? dir.path() : dir.path() / c.chosen;
        if (c.chosen == "notes.md") std::ofstream(chosen) << "# notes\n";
        const auto record = dir.path() / "portal-calls.txt";
        FakePortal portal(bus, record, c.answer == "choose:" ? "choose:" + chosen.string() : c.answer);
        ASSERT_TRUE(portal.owned()) << "the fake portal did not get the name";
        ProgramRun run(dir);
        copyDialogFixture(run, c.scenario);
        run.start({}, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
        ASSERT_TRUE(run.waitForTask("asking")) << run.standardError();
        if (c.answer == "fail" || c.answer == "silent" || c.answer == "vanish") {
            auto helper = waitForDialogProcess(run.pid());
            ASSERT_TRUE(helper) << "no dialog process after the portal failed; " << run.standardError();
            EXPECT_TRUE(waitForWindowOf(*helper)) << "the dialog process shows no window";
            EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
            EXPECT_TRUE(waitUntilEnded(*helper));
        } else {
            auto title = run.waitForTask("answer:");
            ASSERT_TRUE(title) << run.standardError();
            const json expected = c.answer == "choose:" && c.scenario != "save" ? json(chosen.string()) : c.result;
            EXPECT_EQ(json::parse(title->substr(7)), (json{{"result", expected}, {"error", nullptr}}));
            EXPECT_FALSE(dialogProcessOf(run.pid())) << "a dialog process beside the portal";
            if (c.scenario == "save") {
                // The page's reply comes at once; the file is written once
                // the portal's answer arrives.
                const auto deadline = std::chrono::steady_clock::now() + 10s;
                while (fileText(chosen).empty() && std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(50ms);
                }
                EXPECT_EQ(fileText(chosen), "# 笔记\n");
            }
            EXPECT_EQ(run.stop(SIGTERM), std::optional<int>(0)) << run.standardError();
        }
        const std::string calls = fileText(record);
        ASSERT_EQ(std::count(calls.begin(), calls.end(), '\n'), 1) << calls;
        EXPECT_EQ(calls.rfind(c.method + "\tx11:", 0), 0u) << "method and parent window: " << calls;
        for (const auto& option : c.options) EXPECT_NE(calls.find(option), std::string::npos) << option << " in " << calls;
    }
}

}  // namespace
}  // namespace corvelane::test
