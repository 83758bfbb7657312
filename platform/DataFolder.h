// The user's data folder, where the program keeps its databases and files
// (what a Mac program keeps under Application Support): $XDG_DATA_HOME when
// it is an absolute path, else ~/.local/share (relative values are invalid by
// the XDG rules and ignored). Folders that belong to the program alone are
// created with mode 0700.
//
// Pure functions of the environment and the file system; any thread.
#pragma once

#include <filesystem>
#include <optional>

namespace corvelane {

// Absent when XDG_DATA_HOME is not usable and no home folder is known.
// Nothing is created.
std::optional<std::filesystem::path> userDataFolder();

// Creates each missing folder of `folder` with mode 0700; folders that exist
// keep their modes. Throws std::filesystem::filesystem_error when a folder
// cannot be made or a part of the path is not a folder.
void makePrivateFolders(const std::filesystem::path& folder);

}  // namespace corvelane
