#include "platform/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace corvelane::AtomicFile {

int write(const std::filesystem::path& target, std::string_view bytes, mode_t mode) noexcept {
    std::string temporary;
    try {
        temporary = (target.parent_path() / ".corvelane-XXXXXX").string();
    } catch (...) {
        return ENOMEM;
    }
    const int file = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (file < 0) return errno;
    // mkostemp makes the file 0600; only a wider mode needs a change.
    int failure = mode == 0600 || ::fchmod(file, mode) == 0 ? 0 : errno;
    std::size_t written = 0;
    while (failure == 0 && written < bytes.size()) {
        const ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno != EINTR) failure = errno;
            continue;
        }
        written += static_cast<std::size_t>(count);
    }
    if (failure == 0 && ::fsync(file) != 0) failure = errno;
    if (::close(file) != 0 && failure == 0) failure = errno;
    if (failure == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) failure = errno;
    if (failure != 0) ::unlink(temporary.c_str());
    return failure;
}

void replace(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    if (const int failure = write(target, bytes, mode); failure != 0) {
        throw std::filesystem::filesystem_error("cannot replace the file", target,
                                                std::error_code(failure, std::generic_category()));
    }
}

}  // namespace corvelane::AtomicFile
