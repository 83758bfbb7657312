/*
 * Reads a whole calendar file through POSIX calls and decides whether a save may replace one,
 * changing nothing on disk. A failed read gives a reason in place of bytes; a refused write target
 * gives none. The file check ends with the folder check, applied to the folder of the resolved
 * file.
 */
#include "platform/calendar/IcsFileAccess.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelane::platform::ics {
namespace fs = std::filesystem;

FileBytes readCalendarFile(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {std::nullopt, std::strerror(errno)};
    if (!S_ISREG(info.st_mode)) return {std::nullopt, "not a regular file"};
    // Non-blocking, and checked again once open: the name may have been
    // swapped for a FIFO since the stat.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file < 0) return {std::nullopt, std::strerror(errno)};
    FileBytes result;
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(file);
        return {std::nullopt, "not a regular file"};
    }
    std::string bytes;
    // The size only guides the allocation; the loop reads up to the end of the file even if it has
    // grown.
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            // Taken before close, which may change errno. What was read so far is dropped, so the
            // caller never gets half a file.
            result.reason = std::strerror(errno);
            ::close(file);
            return result;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(file);
    result.bytes = std::move(bytes);
    return result;
}

bool canWriteFolder(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    // For root, access allows writing whatever the mode, so the bits are tested first: 0555 & 0222
    // is 0 and refused, 0755 leaves 0200 and goes on.
    if ((info.st_mode & 0222) == 0) return false;
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::optional<fs::path> writableTarget(const fs::path& listed) {
    std::error_code error;
    fs::path real = fs::canonical(listed, error);
    if (error) return std::nullopt;
    struct stat info {};
    if (::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if ((info.st_mode & 0222) == 0 || ::access(real.c_str(), W_OK) != 0) return std::nullopt;
    if (!canWriteFolder(real.parent_path())) return std::nullopt;
    return real;
}

}  // namespace corvelane::platform::ics
