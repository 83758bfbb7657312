/*
 * Runs the bridge-replay program as a child process through the shell, with its messages and its
 * error text passed through files in the given folder, and returns the exit status, the output
 * split into lines and the errors.
 */
#include "BridgeFixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace corvelane::test {

ReplayRun runBridgeReplay(const std::string& input, const std::string& arguments, const TempDir& dir, int seconds) {
    const std::string inputFile = dir.file("replay-input.txt");
    const std::string errorFile = dir.file("replay-errors.txt");
    std::ofstream(inputFile, std::ios::binary) << input;
    // A reply that never comes (a read that blocks the database queue) ends
    // the run by the time-out instead of hanging the suite.
    const std::string command = "timeout -s KILL " + std::to_string(seconds) + " '" + BRIDGE_REPLAY_PATH + "' " +
                                arguments + " < '" + inputFile + "' 2>'" + errorFile + "'";
    ReplayRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::string output;
    char buffer[4096];
    while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
    const int status = ::pclose(pipe);
    // A run ended by the time-out shows as 137, which is 128 plus signal 9. It becomes -1, as does
    // a shell that itself died of a signal, while the program's own statuses 0, 1 and 2 pass
    // through unchanged.
    run.status = WIFEXITED(status) && WEXITSTATUS(status) != 137 ? WEXITSTATUS(status) : -1;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    std::ifstream errors(errorFile, std::ios::binary);
    run.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    return run;
}

}  // namespace corvelane::test
