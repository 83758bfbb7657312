// Runs a program to its end with exactly the given environment and collects
// its exit status and both output streams, for end-to-end tests of
// corvelane-today.
#pragma once

#include <string>
#include <vector>

namespace corvelane::test {

struct ProgramRun {
    int status = -1;  // the exit status, or 128 + signal
    std::string out;
    std::string err;
};

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment);

}  // namespace corvelane::test
