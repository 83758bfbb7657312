// Hands a URL to the program through GApplication's open, the intake a
// desktop launch uses: when an instance of the application id holds its name
// on the session bus, the URL goes to it over D-Bus and this process ends;
// otherwise (no instance, no session bus) this process becomes the program,
// started with the URL as its argument (exec of its own executable), so it
// works from the build tree with no URL handler installed.
// Main thread of a process that has not started GTK.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvelane {

struct ApplicationURLOpener {
    std::string applicationId;
    // Replaces the process with the program given these arguments; returns
    // only on failure. The default execs /proc/self/exe.
    std::function<void(const std::vector<std::string>& arguments)> startProgram;

    // 0 once a running instance has the URL; 1 when neither way works.
    int open(const std::string& url) const;
};

// Whether a process owns `applicationId` on the session bus; false without one.
bool applicationIsRunning(const std::string& applicationId);

}  // namespace corvelane
