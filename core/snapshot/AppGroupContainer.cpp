/*
 * Turns a group identifier into a per-user folder, creating it on the way. The identifier is
 * checked first, then the base is chosen from the environment or, failing that, the password
 * database, and only then is the disk touched. Folders made before a later step fails stay in
 * place.
 */
#include "core/snapshot/AppGroupContainer.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelane {

namespace {

// Keeps the identifier to one path component: a "/" or ".." would lead out of the data folder, and
// an embedded NUL would cut the path short in the C calls.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Follows symbolic links, so a link to a folder counts as one.
bool isFolder(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Each missing folder on the way is made private to the user; folders that
// already exist keep their modes.
bool makePrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& component : folder) {
        partial /= component;
        if (partial == partial.root_path()) continue;
        // EEXIST also covers a plain file, or a folder another process just made; the check after
        // the loop tells them apart.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return isFolder(folder);
}

}  // namespace

std::optional<std::filesystem::path> XDGAppGroupContainer::dataHome() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::filesystem::path(data);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".local" / "share";
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                      entry->pw_dir[0] == '/') {
        return std::filesystem::path(entry->pw_dir) / ".local" / "share";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> XDGAppGroupContainer::containerFolder(const std::string& groupIdentifier) const {
    if (!isPlainName(groupIdentifier)) return std::nullopt;
    auto base = dataHome();
    if (!base) return std::nullopt;
    // Normalized first, so a base of "/a/x/../b" becomes "/a/b" and no "x" is created merely to
    // step out of it.
    std::filesystem::path folder = base->lexically_normal() / groupIdentifier;
    if (!makePrivateFolders(folder)) return std::nullopt;
    return folder;
}

}  // namespace corvelane
