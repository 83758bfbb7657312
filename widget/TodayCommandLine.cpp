/*
 * Turns the arguments into one launch mode, with the window as the default. The first unknown or
 * conflicting argument ends the parse with help and an error text.
 */
#include "widget/TodayCommandLine.h"

namespace corvelane {

TodayLaunch parseTodayArguments(const std::vector<std::string>& arguments) {
    TodayLaunch launch;
    for (const auto& argument : arguments) {
        TodayLaunchMode mode;
        if (argument == "--print") {
            mode = TodayLaunchMode::print;
        } else if (argument == "--placeholder") {
            mode = TodayLaunchMode::placeholder;
        } else if (argument == "--help" || argument == "-h") {
            mode = TodayLaunchMode::help;
        } else {
            return {TodayLaunchMode::help, "unknown argument: " + argument};
        }
        // Window means nothing chosen yet. Repeating --print is accepted, but --print followed by
        // --help is refused.
        if (launch.mode != TodayLaunchMode::window && launch.mode != mode) {
            return {TodayLaunchMode::help, "choose one of --print, --placeholder and --help"};
        }
        launch.mode = mode;
    }
    return launch;
}

}  // namespace corvelane
