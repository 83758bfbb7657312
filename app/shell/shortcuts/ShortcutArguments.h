// The command-line form of the system shortcuts, read before GTK starts and
// before the application registers:
//   --create-task TEXT (or --create-task=TEXT): creates the task and ends the
//     process: 0 on success; 1 with one line on standard error naming the
//     failure ("corvelane: cannot create the task: the task's title is
//     blank" for a blank title);
//   --open-today, --open-compose: hand "corvelane://today" or
//     "corvelane://compose" to the program's URL intake (see
//     ApplicationURLOpener) and end the process with its status.
// Any other command line is not a shortcut: nothing happens.
// Main thread of a process that has not started GTK.
#pragma once

#include "app/shell/shortcuts/CreateTaskShortcut.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace corvelane {

inline constexpr const char* kOpenTodayURL = "corvelane://today";
inline constexpr const char* kOpenComposeURL = "corvelane://compose";

struct ShortcutSeams {
    std::function<CreateTaskShortcutContext()> createTaskContext = CreateTaskShortcutContext::process;
    // Delivers a URL to the program; returns the exit status.
    std::function<int(const std::string& url)> openURL;
};

// The exit status when the command line is a shortcut, else nothing.
std::optional<int> runShortcutArguments(const std::vector<std::string>& arguments, const ShortcutSeams& seams,
                                        std::ostream& errors);

}  // namespace corvelane
