// Finds the windows mapped on the test's X display, with their place and
// title, and those of one process by the process id on them (_NET_WM_PID,
// which the program's dialog process sets), so a test can point at another
// process's dialog.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::test {

struct XWindowInfo {
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::string title;
};

// The mapped toplevels larger than a few pixels: all of them, or those that
// name `pid` as theirs (_NET_WM_PID).
std::vector<XWindowInfo> mappedWindows(std::optional<pid_t> pid = std::nullopt);
// Polls until `pid` has a mapped toplevel; the first one.
std::optional<XWindowInfo> waitForWindowOf(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace corvelane::test
