/*
 * Turns the first shortcut found among the arguments into one action and an exit status, ignoring
 * whatever follows it. Task creation and URL delivery both go through the seams passed in, so the
 * scan itself knows neither a store nor a window. Failures become one line on the error stream and
 * status 1.
 */
#include "app/shell/shortcuts/ShortcutArguments.h"

#include "app/bridge/BridgeErrorText.h"
#include "app/shell/shortcuts/IntentError.h"

#include <string_view>

namespace corvelane {
namespace {

constexpr std::string_view kCreateTask = "--create-task";

// Both handlers fall through to the final return of 1, and the catch-all keeps a failed creation
// from escaping as an exception.
int createTask(const std::string& title, const ShortcutSeams& seams, std::ostream& errors) {
    try {
        createTaskFromShortcut(title, seams.createTaskContext());
        return 0;
    } catch (const IntentError& error) {
        errors << "corvelane: cannot create the task: " << error.message() << "\n";
    } catch (...) {
        errors << "corvelane: cannot create the task: " << bridgeErrorText(std::current_exception()) << "\n";
    }
    return 1;
}

}  // namespace

std::optional<int> runShortcutArguments(const std::vector<std::string>& arguments, const ShortcutSeams& seams,
                                        std::ostream& errors) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == kCreateTask) {
            // A missing title is a blank one.
            return createTask(i + 1 < arguments.size() ? arguments[i + 1] : std::string(), seams, errors);
        }
        // The size test comes first so that the index 13 exists; "--create-task=Milk" yields
        // "Milk" and "--create-task=" an empty title, while "--create-tasks" is no match.
        if (argument.size() > kCreateTask.size() && argument.starts_with(kCreateTask) &&
            argument[kCreateTask.size()] == '=')
            return createTask(argument.substr(kCreateTask.size() + 1), seams, errors);
        if (argument == "--open-today" || argument == "--open-compose") {
            const std::string url = argument == "--open-today" ? kOpenTodayURL : kOpenComposeURL;
            // Calling an empty std::function would throw, so an unset opener is reported instead.
            if (!seams.openURL) {
                errors << "corvelane: cannot hand " << url << " to the program\n";
                return 1;
            }
            return seams.openURL(url);
        }
    }
    return std::nullopt;
}

}  // namespace corvelane
