#include "app/bridge/LocalFiles.h"

#include "platform/AtomicFile.h"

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

bool holdsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

struct DescriptorCloser {
    int descriptor;
    ~DescriptorCloser() { ::close(descriptor); }
};

}  // namespace

int readImportFile(const std::string& path, bool followLinks, std::string& bytes) {
    if (holdsNul(path)) return EINVAL;
    const int descriptor =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW));
    if (descriptor < 0) return errno;
    DescriptorCloser closer{descriptor};
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return EINVAL;
    if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > kMaxImportFileBytes) return EFBIG;
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count > 0) {
            if (bytes.size() + static_cast<std::size_t>(count) > kMaxImportFileBytes) return EFBIG;
            bytes.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0) {
            return 0;
        } else if (errno != EINTR) {
            return errno;
        }
    }
}

LocalFiles& LocalFiles::system() {
    static LocalFiles files;
    return files;
}

int LocalFiles::kindOf(const std::string& path, LocalFileKind& kind) {
    if (holdsNul(path)) return EINVAL;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno;
    if (S_ISREG(info.st_mode)) kind = LocalFileKind::regular;
    else if (S_ISDIR(info.st_mode)) kind = LocalFileKind::folder;
    else if (S_ISLNK(info.st_mode)) kind = LocalFileKind::link;
    else kind = LocalFileKind::other;
    return 0;
}

int LocalFiles::resolve(const std::string& path, std::string& resolved) {
    if (holdsNul(path)) return EINVAL;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return errno;
    resolved = real.get();
    return 0;
}

int LocalFiles::listFolder(const std::string& path, std::vector<std::string>& names) {
    if (holdsNul(path)) return EINVAL;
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

int LocalFiles::readFile(const std::string& path, std::string& bytes) { return readImportFile(path, false, bytes); }

int LocalFiles::makeFolder(const std::string& path) {
    if (holdsNul(path)) return EINVAL;
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int LocalFiles::openFolder(const std::string& path, int& descriptor) {
    if (holdsNul(path)) return EINVAL;
    descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return descriptor < 0 ? errno : 0;
}

int LocalFiles::closeFolder(int descriptor) { return ::close(descriptor) == 0 ? 0 : errno; }

int LocalFiles::createFileIn(int folder, const std::string& name, int& descriptor) {
    if (holdsNul(name)) return EINVAL;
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

int LocalFiles::writeAll(int descriptor, std::string_view bytes) { return AtomicFile::writeAll(descriptor, bytes); }

int LocalFiles::closeFile(int descriptor) { return ::close(descriptor) == 0 ? 0 : errno; }

int LocalFiles::renameIn(int folder, const std::string& from, const std::string& to) {
    if (holdsNul(from) || holdsNul(to)) return EINVAL;
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
}

int LocalFiles::removeIn(int folder, const std::string& name) {
    if (holdsNul(name)) return EINVAL;
    return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace corvelane
