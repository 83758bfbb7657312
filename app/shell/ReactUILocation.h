// Finds the web interface's index.html among the places it may live, in
// order: the folder named by CORVELANE_REACT_UI_PATH, the installed bundle
// <prefix>/share/corvelane/ReactUI (the prefix found from the executable at
// <prefix>/bin/corvelane), then <cwd>/apps/desktop/dist for a checkout. The
// first candidate holding an "index.html" (file or folder, as an existence
// test) wins. Nothing is cached: the interface may be built or removed while
// the program runs, so every call looks again. Pure over its inputs; any
// thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

struct ReactUISearchInputs {
    std::optional<std::string> environmentPath;  // CORVELANE_REACT_UI_PATH, when set
    std::optional<std::filesystem::path> executablePath;
    std::filesystem::path currentDirectory;
};

// The candidate folders in search order, whether or not they exist.
std::vector<std::filesystem::path> reactUICandidateFolders(const ReactUISearchInputs& inputs);

// The first candidate's index.html that exists; absent when none does.
std::optional<std::filesystem::path> reactUIIndexPath(const ReactUISearchInputs& inputs);

// The inputs of this process: its environment, /proc/self/exe and its
// current directory.
ReactUISearchInputs currentReactUISearchInputs();

}  // namespace corvelane
