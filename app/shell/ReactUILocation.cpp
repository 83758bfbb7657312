/*
 * Turns the process's environment, executable and current directory into an ordered list of
 * folders and picks the first with an index.html. Gathering the inputs is kept apart from the
 * search, so the search can run on made-up inputs, though it still asks the disk.
 */
#include "app/shell/ReactUILocation.h"

#include <cstdlib>
#include <system_error>

namespace corvelane {

std::vector<std::filesystem::path> reactUICandidateFolders(const ReactUISearchInputs& inputs) {
    std::vector<std::filesystem::path> folders;
    if (inputs.environmentPath) folders.emplace_back(*inputs.environmentPath);
    // Two steps up drop the file name and its folder: /usr/bin/corvelane gives /usr, hence
    // /usr/share/corvelane/ReactUI. A bare file name has no parent and adds no candidate.
    if (inputs.executablePath && inputs.executablePath->has_parent_path()) {
        const std::filesystem::path prefix = inputs.executablePath->parent_path().parent_path();
        folders.push_back(prefix / "share" / "corvelane" / "ReactUI");
    }
    // Appended as text, as the checkout layout is named relative to the
    // directory the program was started from.
    folders.emplace_back(inputs.currentDirectory.string() + "/apps/desktop/dist");
    return folders;
}

std::optional<std::filesystem::path> reactUIIndexPath(const ReactUISearchInputs& inputs) {
    for (const std::filesystem::path& folder : reactUICandidateFolders(inputs)) {
        const std::filesystem::path index = folder / "index.html";
        std::error_code error;
        // A folder that cannot be examined counts as a miss, and the search goes on instead of
        // throwing.
        if (std::filesystem::exists(index, error) && !error) return index;
    }
    return std::nullopt;
}

ReactUISearchInputs currentReactUISearchInputs() {
    ReactUISearchInputs inputs;
    if (const char* value = std::getenv("CORVELANE_REACT_UI_PATH")) inputs.environmentPath = std::string(value);
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) inputs.executablePath = executable;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    if (!error) inputs.currentDirectory = cwd;
    return inputs;
}

}  // namespace corvelane
