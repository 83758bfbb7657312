// The desktop program's own informational options, read first, before the
// shortcuts, GTK and the display:
//   --help (or -h): the usage, every option the program takes, on standard
//     output; status 0;
//   --version: "corvelane " and the build's version; status 0.
// They count only before a --create-task, whose next argument is its title.
// Any other command line: nothing happens.
// Main thread of a process that has not started GTK.
#pragma once

#include "platform/BundleInfo.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace corvelane {

std::optional<int> runProgramUsageArguments(const std::vector<std::string>& arguments, const BundleInfo& bundle,
                                            std::ostream& out);

}  // namespace corvelane
