// What one start of `corvelane-today` was asked to do. Only the print modes
// and help are handled without GTK; everything else is the window.
// Pure function; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvelane {

enum class TodayLaunchMode { window, print, placeholder, help };

struct TodayLaunch {
    TodayLaunchMode mode = TodayLaunchMode::window;
    // Set when the arguments were not understood; the program says it and
    // exits with status 2.
    std::optional<std::string> error;
};

TodayLaunch parseTodayArguments(const std::vector<std::string>& arguments);

inline constexpr const char* todayUsage =
    "Usage: corvelane-today [--print | --placeholder]\n"
    "  (no option)    show the Today window; a second start refreshes it\n"
    "  --print        write the heading and today's task titles, one per line\n"
    "  --placeholder  write the entry shown before the first read\n";

}  // namespace corvelane
