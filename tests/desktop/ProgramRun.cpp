/*
 * Launches the program with posix_spawn, tracks it by process id and observes it from outside,
 * through its exit status, its output files and its SQLite database. The constructor fixes the
 * paths and base environment that spawn merges into each launch. start keeps the new id in pid_,
 * on which stop, wait and the destructor act, while launchAgain and runToEnd keep theirs local and
 * finish with it before they return. The interface folder has to be filled separately, through
 * copyFixtureInterface.
 */
#include "ProgramRun.h"

#include <sqlite3.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace corvelane::test {

namespace {

using Clock = std::chrono::steady_clock;

// Polls every 10 ms and reaps the child once it has ended. The child is checked before the
// deadline, so a limit of 0 still makes one check. An exit status of 0 comes back as an optional
// that holds 0, so callers test for presence, not for the number. An empty result covers a
// timeout, death by a signal and a waitpid error alike.
std::optional<int> waitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (true) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            return std::nullopt;
        }
        if (done < 0 || Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

std::string desktopProgramPath() { return CORVELANE_DESKTOP_PROGRAM; }

void copyFixtureInterface(const std::filesystem::path& folder) { copyFixtureInterface(folder, CORVELANE_DESKTOP_FIXTURE); }

// Copies the contents of the fixture, not the folder itself. No overwrite option is given, so a
// file that already exists in the target makes the copy throw.
void copyFixtureInterface(const std::filesystem::path& folder, const std::filesystem::path& fixture) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy(fixture, folder, std::filesystem::copy_options::recursive);
}

ProgramRun::ProgramRun(const TempDir& dir)
    : database(dir.path() / "store.sqlite3"),
      interfaceFolder(dir.path() / "ui"),
      home(dir.path() / "home"),
      errorFile_(dir.path() / "stderr.txt") {
    // The home folder must exist before a launch, because runToEnd has the child's output file
    // created in it.
    std::filesystem::create_directories(home);
    environment_ = {
        {"HOME", home.string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()},
        {"XDG_STATE_HOME", (home / "state").string()},
        {"CORVELANE_NATIVE_DB_PATH", database.string()},
        {"CORVELANE_REACT_UI_PATH", interfaceFolder.string()},
        {"GTK_A11Y", "none"},
        {"WEBKIT_A11Y_BUS_ADDRESS", ""},
    };
}

ProgramRun::~ProgramRun() {
    // A zero limit only asks whether the child has already exited, and reaps it if so. This also
    // covers a test that left early on a failed assertion. SIGKILL cannot be caught, so the second
    // wait is there to collect the zombie.
    if (pid_ > 0 && !waitFor(pid_, std::chrono::milliseconds(0))) {
        kill(pid_, SIGKILL);
        waitFor(pid_, std::chrono::seconds(5));
    }
}

pid_t ProgramRun::spawn(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::optional<std::string>>& environment,
                        const std::string& errorFile, const std::string& outputFile) {
    // Later layers win: the inherited environment, then environment_, then the caller's overrides.
    // An override without a value stays in the map as an empty optional and is skipped when the
    // text is built, which removes an inherited variable of that name.
    std::map<std::string, std::optional<std::string>> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        const auto equals = text.find('=');
        // Splits at the first equals sign, so "A=b=c" becomes the name A with the value "b=c".
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment_) variables[name] = value;
    for (const auto& [name, value] : environment) variables[name] = value;
    // In sanitizer runs the program's leak check stays off: GTK, WebKit and
    // fontconfig keep memory to the end in modules that are unloaded by
    // then, whose stacks no suppression can name. Our own code's leaks are
    // checked in the suites that run it in process.
    if (auto asan = variables.find("ASAN_OPTIONS"); asan != variables.end() && asan->second) {
        *asan->second += ":detect_leaks=0";
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : variables) {
        if (value) envText.push_back(name + "=" + *value);
    }
    // The pointers are taken only after envText is complete, since growing the vector could move
    // the strings and leave them dangling. The same holds for argText and argv below.
    std::vector<char*> envp;
    for (auto& text : envText) envp.push_back(text.data());
    envp.push_back(nullptr);

    std::vector<std::string> argText{desktopProgramPath()};
    argText.insert(argText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : argText) argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error is appended, so several launches from one object share the file without
    // erasing each other's messages. Standard output is truncated, so it holds a single run.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno, so any nonzero value means
    // failure and becomes -1.
    return failed ? -1 : pid;
}

void ProgramRun::start(const std::vector<std::string>& arguments,
                       const std::map<std::string, std::optional<std::string>>& environment) {
    pid_ = spawn(arguments, environment, errorFile_.string());
}

std::optional<int> ProgramRun::launchAgain(const std::vector<std::string>& arguments,
                                           const std::map<std::string, std::optional<std::string>>& environment,
                                           std::chrono::milliseconds limit) {
    const pid_t pid = spawn(arguments, environment, errorFile_.string());
    if (pid <= 0) return std::nullopt;
    auto status = waitFor(pid, limit);
    if (!status) {
        kill(pid, SIGKILL);
        waitFor(pid, std::chrono::seconds(5));
    }
    return status;
}

std::optional<int> ProgramRun::runToEnd(const std::vector<std::string>& arguments,
                                        const std::map<std::string, std::optional<std::string>>& environment,
                                        std::string& output, std::chrono::milliseconds limit) {
    // After a timeout, output still receives whatever the child had written by then. If the launch
    // itself fails, output is left untouched.
    const std::string outputFile = (home / "stdout.txt").string();
    const pid_t pid = spawn(arguments, environment, errorFile_.string(), outputFile);
    if (pid <= 0) return std::nullopt;
    auto status = waitFor(pid, limit);
    if (!status) {
        kill(pid, SIGKILL);
        waitFor(pid, std::chrono::seconds(5));
    }
    std::ifstream in(outputFile);
    output.assign(std::istreambuf_iterator<char>(in), {});
    return status;
}

std::optional<int> ProgramRun::stop(int signal, std::chrono::milliseconds limit) {
    // The guard matters: kill with -1 would signal every process the user may signal, and 0 the
    // test's own process group.
    if (pid_ <= 0) return std::nullopt;
    kill(pid_, signal);
    return wait(limit);
}

std::optional<int> ProgramRun::wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return std::nullopt;
    auto status = waitFor(pid_, limit);
    // The id is forgotten once the child is reaped, because the system may reuse it. After a
    // timeout it stays, so a later stop or the destructor can still reach the child.
    if (status) pid_ = -1;
    return status;
}

std::vector<std::string> ProgramRun::taskTitles() const {
    std::vector<std::string> titles;
    if (!std::filesystem::exists(database)) return titles;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, and it has to be closed as well.
        sqlite3_close(db);
        return titles;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    // Preparing fails while the tasks table does not exist yet. That gives an empty list, which
    // waitForTask takes as a reason to poll again.
    if (sqlite3_prepare_v2(db, "select title from tasks order by rowid;", -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            titles.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return titles;
}

// Returns the first match by rowid, so an older task with the same prefix hides a newer one. The
// prefix "answer:" matches "answer:{}" but not "my answer:".
std::optional<std::string> ProgramRun::waitForTask(const std::string& prefix, std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        for (const auto& title : taskTitles()) {
            if (title.rfind(prefix, 0) == 0) return title;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

std::string ProgramRun::standardError() const {
    std::ifstream in(errorFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace corvelane::test
