/*
 * Ties a PDF on disk to the life of one object: the constructor creates and fills the file, the
 * destructor unlinks it. An error during construction has to be cleaned up in the constructor
 * itself, because C++ runs no destructor for an object that was not completed.
 */
#include "app/shell/print/TemporaryPrintFile.h"

#include "core/base/Identifiers.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace corvelane {

TemporaryPrintFile::TemporaryPrintFile(const std::string& bytes, const std::filesystem::path& folder)
    : path_(folder / ("corvelane-print-" + uuidUppercase() + ".pdf")) {
    const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Nothing is unlinked here: with O_EXCL, a file already at this path belongs to someone else.
    if (file < 0)
        throw std::filesystem::filesystem_error("cannot create the print file", path_,
                                                std::error_code(errno, std::generic_category()));
    std::size_t written = 0;
    int failure = 0;
    // write may take fewer bytes than offered: if 4096 of 10000 go out, the next call starts at
    // offset 4096 with 5904 left.
    while (written < bytes.size()) {
        const ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    // close can report a late write error; an earlier one is kept as the cause.
    if (::close(file) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        ::unlink(path_.c_str());
        throw std::filesystem::filesystem_error("cannot write the print file", path_,
                                                std::error_code(failure, std::generic_category()));
    }
}

TemporaryPrintFile::~TemporaryPrintFile() { ::unlink(path_.c_str()); }

}  // namespace corvelane
