/*
 * Walks the arguments from left to right and answers the first informational option it meets by
 * writing to the given stream and returning 0. An empty result means nothing was written and the
 * command line is left to others. The bundle is consulted only for the version.
 */
#include "app/shell/shortcuts/ProgramUsage.h"

#include <string_view>

namespace corvelane {
namespace {

constexpr std::string_view kUsage =
    "Usage: corvelane [OPTION] [URL...]\n"
    "\n"
    "Corvelane, tasks and notes. Without an option it opens its window; a second\n"
    "start hands its URLs (corvelane:// links) to the running window.\n"
    "\n"
    "  --create-task TEXT   add a task titled TEXT and exit (no display needed)\n"
    "  --open-today         show today's tasks in the window (started when needed)\n"
    "  --open-compose       open the compose view in the window likewise\n"
    "  --check-for-updates  check for updates at launch (this build has no updater)\n"
    "  --help, -h           print this help and exit\n"
    "  --version            print the version and exit\n"
    "\n"
    "Environment: CORVELANE_NATIVE_DB_PATH (the database file),\n"
    "CORVELANE_REACT_UI_PATH (the interface folder), CORVELANE_CALENDAR_DIR (the\n"
    "calendar folder), CORVELANE_PRINT_DEBUG_PATH (a print self-test PDF at launch).\n";

}  // namespace

std::optional<int> runProgramUsageArguments(const std::vector<std::string>& arguments, const BundleInfo& bundle,
                                            std::ostream& out) {
    // Element 0 is the program's name by convention, so the scan starts at 1; an empty vector ends
    // it at once.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Both spellings stop the scan, so in "--create-task --help" the second word stays a title
        // and prints no usage.
        if (argument == "--create-task" || argument.starts_with("--create-task=")) return std::nullopt;
        if (argument == "--help" || argument == "-h") {
            out << kUsage;
            return 0;
        }
        if (argument == "--version") {
            out << "corvelane " << bundle.version.value_or("(unversioned)") << "\n";
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace corvelane
