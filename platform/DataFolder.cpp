/*
 * Finds the data folder from the environment, with the password database as fallback for the home
 * folder, and creates private folders one level at a time from the root down.
 */
#include "platform/DataFolder.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace corvelane {

namespace {

std::optional<std::filesystem::path> homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::filesystem::path(home);
    // Reached when HOME is unset, empty or relative; the account's entry must pass the same
    // absolute-path test.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                       entry->pw_dir[0] == '/') {
        return std::filesystem::path(entry->pw_dir);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> userDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::filesystem::path(data);
    auto home = homeFolder();
    if (!home) return std::nullopt;
    return *home / ".local" / "share";
}

void makePrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& component : folder) {
        partial /= component;
        // For /a/b the partial paths are /, /a and /a/b; the root needs no creating.
        if (partial == partial.root_path()) continue;
        if (::mkdir(partial.c_str(), 0700) == 0) continue;
        // Saved at once, because is_directory below may change errno.
        int error = errno;
        // An existing folder is fine; an existing file in the way is not.
        if (error == EEXIST && std::filesystem::is_directory(partial)) continue;
        // With a plain file at /a, creating /a/b stops at /a and reports "not a directory" instead
        // of "file exists".
        if (error == EEXIST) error = ENOTDIR;
        throw std::filesystem::filesystem_error("cannot create folder", partial,
                                                std::error_code(error, std::generic_category()));
    }
}

}  // namespace corvelane
