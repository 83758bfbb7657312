// Runs the real desktop program as a child process for the end-to-end
// suites: a private home and XDG folders, a temporary database, the fixture
// interface folder, its standard error in a file. Waits are bounded and
// report failure instead of hanging; none measures speed.
#pragma once

#include "support/TempDir.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::test {

class ProgramRun {
public:
    // The environment every run gets on top of the test's own.
    explicit ProgramRun(const TempDir& dir);
    ~ProgramRun();

    // Starts the program with `arguments`; `environment` overrides (an
    // absent value unsets the variable).
    void start(const std::vector<std::string>& arguments = {},
               const std::map<std::string, std::optional<std::string>>& environment = {});
    // Starts one more instance (a second launch) and waits for its end.
    std::optional<int> launchAgain(const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::optional<std::string>>& environment = {},
                                   std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Runs one more instance to its end and gives its status (absent: it did
    // not end normally in time) and, in `output`, its standard output.
    std::optional<int> runToEnd(const std::vector<std::string>& arguments,
                                const std::map<std::string, std::optional<std::string>>& environment,
                                std::string& output, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Sends `signal` and waits for the exit status (absent: it did not end
    // normally in time, or was killed by a signal).
    std::optional<int> stop(int signal, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Waits for the end without a signal.
    std::optional<int> wait(std::chrono::milliseconds limit);
    pid_t pid() const { return pid_; }

    // The task titles in the database, in creation order ([] while the
    // database does not exist yet).
    std::vector<std::string> taskTitles() const;
    // Polls until a task title starts with `prefix`; that title.
    std::optional<std::string> waitForTask(const std::string& prefix,
                                           std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    std::string standardError() const;

    std::filesystem::path database;
    std::filesystem::path interfaceFolder;
    std::filesystem::path home;

private:
    pid_t spawn(const std::vector<std::string>& arguments,
                const std::map<std::string, std::optional<std::string>>& environment, const std::string& errorFile,
                const std::string& outputFile = "/dev/null");

    std::filesystem::path errorFile_;
    pid_t pid_ = -1;
    std::map<std::string, std::optional<std::string>> environment_;
};

// The built program (its path is fixed by the build).
std::string desktopProgramPath();
// Copies the fixture interface into `folder`.
void copyFixtureInterface(const std::filesystem::path& folder);
// Copies the interface folder `fixture` into `folder`.
void copyFixtureInterface(const std::filesystem::path& folder, const std::filesystem::path& fixture);

}  // namespace corvelane::test
