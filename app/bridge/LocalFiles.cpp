#include "app/bridge/LocalFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelane {

namespace {

struct FolderCloser {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

LocalFiles& LocalFiles::system() {
    static LocalFiles files;
    return files;
}

int LocalFiles::kindOf(const std::string& path, LocalFileKind& kind) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno;
    if (S_ISREG(info.st_mode)) kind = LocalFileKind::regular;
    else if (S_ISDIR(info.st_mode)) kind = LocalFileKind::folder;
    else if (S_ISLNK(info.st_mode)) kind = LocalFileKind::link;
    else kind = LocalFileKind::other;
    return 0;
}

int LocalFiles::resolve(const std::string& path, std::string& resolved) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return errno;
    resolved = real.get();
    return 0;
}

int LocalFiles::listFolder(const std::string& path, std::vector<std::string>& names) {
    std::unique_ptr<DIR, FolderCloser> folder(::opendir(path.c_str()));
    if (!folder) return errno;
    names.clear();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder.get());
        if (!entry) return errno;
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
}

int LocalFiles::readFile(const std::string& path, std::string& bytes) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) return errno;
    bytes.clear();
    char buffer[64 * 1024];
    int failure = 0;
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count > 0) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            failure = errno;
            break;
        }
    }
    ::close(descriptor);
    return failure;
}

int LocalFiles::makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno; }

int LocalFiles::openFolder(const std::string& path, int& descriptor) {
    descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return descriptor < 0 ? errno : 0;
}

int LocalFiles::closeFolder(int descriptor) { return ::close(descriptor) == 0 ? 0 : errno; }

int LocalFiles::createFileIn(int folder, const std::string& name, int& descriptor) {
    // The system applies the umask to the 0666 asked for here, which is the
    // mode a new file of the user's gets anywhere else.
    descriptor = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    return descriptor < 0 ? errno : 0;
}

int LocalFiles::keepModeOf(int folder, const std::string& name, int descriptor) {
    struct stat existing {};
    if (::fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(existing.st_mode)) return 0;
    return ::fchmod(descriptor, existing.st_mode & 07777) == 0 ? 0 : errno;
}

int LocalFiles::writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
}

int LocalFiles::closeFile(int descriptor) { return ::close(descriptor) == 0 ? 0 : errno; }

int LocalFiles::renameIn(int folder, const std::string& from, const std::string& to) {
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

int LocalFiles::removeIn(int folder, const std::string& name) {
    return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace corvelane
