#include "platform/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace corvelane::AtomicFile {

namespace {

// Stands for "the user's mode" in `writeWith`.
constexpr mode_t kUserMode = static_cast<mode_t>(-1);

// A new temporary beside `target`, created exclusively; its name goes into
// `temporary`. With the user's mode it is created 0666 for the system to
// take the umask off, else 0600.
int createTemporary(const std::filesystem::path& target, mode_t mode, std::string& temporary) {
    if (mode != kUserMode) {
        temporary = (target.parent_path() / ".corvelane-XXXXXX").string();
        return ::mkostemp(temporary.data(), O_CLOEXEC);
    }
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 16; ++attempt) {
        unsigned char random[6];
        if (::getentropy(random, sizeof random) != 0) return -1;
        std::string name = ".corvelane-";
        for (unsigned char byte : random) name.push_back(digits[byte % 36]);
        temporary = (target.parent_path() / name).string();
        const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (file >= 0 || errno != EEXIST) return file;
    }
    errno = EEXIST;
    return -1;
}

int writeWith(const std::filesystem::path& target, std::string_view bytes, mode_t mode) noexcept {
    std::string temporary;
    int file = -1;
    try {
        file = createTemporary(target, mode, temporary);
    } catch (...) {
        return ENOMEM;
    }
    if (file < 0) return errno;
    int failure = 0;
    if (mode == kUserMode) {
        // Saved over, a file keeps the mode its user gave it.
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
            ::fchmod(file, existing.st_mode & 07777) != 0) {
            failure = errno;
        }
    } else if (mode != 0600 && ::fchmod(file, mode) != 0) {
        // mkostemp makes the file 0600; only a wider mode needs a change.
        failure = errno;
    }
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

}  // namespace

int write(const std::filesystem::path& target, std::string_view bytes, mode_t mode) noexcept {
    return writeWith(target, bytes, mode);
}

void replaceUserFile(const std::filesystem::path& target, std::string_view bytes) {
    replace(target, bytes, kUserMode);
}

void replace(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
    if (const int failure = writeWith(target, bytes, mode); failure != 0) {
        throw std::filesystem::filesystem_error("cannot replace the file", target,
                                                std::error_code(failure, std::generic_category()));
    }
}

}  // namespace corvelane::AtomicFile
