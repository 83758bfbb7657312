// A deadline for a test step that loops until a condition holds (a sync run's
// push and pull loops, say): a step that has not returned in time fails the
// test at once and ends its process, instead of hanging until the test
// runner's own time-out. Every test runs in a process of its own under ctest,
// so ending it ends only that test.
// Thread safety: call from the test thread; `step` runs on a thread of its
// own and must not need the test thread to finish.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace corvelane::test {

// Runs `step` and waits at most `limit` for it; past that, reports `what`
// and exits the process with status 1.
void withinDeadline(std::chrono::milliseconds limit, const std::string& what, const std::function<void()>& step);

}  // namespace corvelane::test
