/*
 * Writes the new content to a temporary file, flushes it and renames it into place, carrying the
 * first error through the steps to one cleanup and throw at the end.
 */
#include "app/shell/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace corvelane::AtomicFile {

void replace(const std::filesystem::path& target, const std::string& bytes) {
    // Placed in the target's own folder because rename cannot cross file systems. For "tasks.json"
    // the template is ".tasks.json.XXXXXX", whose last six characters mkostemp fills in place.
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int file = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (file < 0) {
        throw std::filesystem::filesystem_error("cannot create a temporary file", target,
                                                std::error_code(errno, std::generic_category()));
    }
    std::size_t written = 0;
    int failure = 0;
    // write may take fewer bytes than asked, so the loop resumes at `written`; an interrupted call
    // is retried without advancing.
    while (written < bytes.size()) {
        const ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    // Flushed before the rename, so the target's name does not move to content that has yet to
    // reach the disk.
    if (failure == 0 && ::fsync(file) != 0) failure = errno;
    if (::close(file) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(temporary.c_str());
        throw std::filesystem::filesystem_error("cannot replace the file", target,
                                                std::error_code(failure, std::generic_category()));
    }
}

}  // namespace corvelane::AtomicFile
