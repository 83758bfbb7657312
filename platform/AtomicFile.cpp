/*
 * Fills a temporary in the target's own folder and renames it over the target. writeFile drives
 * the steps in a fixed order, and the first one to fail stops those after it and names itself in
 * the Outcome. The helpers hand back 0 or an errno instead of throwing; write keeps only that
 * number and replace turns it into an exception. One open folder descriptor serves creation, mode
 * lookup, rename and removal, so these act on the same directory even if its path is renamed
 * meanwhile.
 */
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace corvelane::AtomicFile {

namespace {

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Where the file goes: its folder and its name there.
struct Place {
    std::filesystem::path folder;
    std::string name;
    // The bits an existing file keeps.
    mode_t existingBits = 0;
};

// Only the existing kind looks at the disk here. For the others a link at the target is not
// resolved, so the later rename replaces the link itself.
int placeOf(const std::filesystem::path& target, FileMode mode, Place& place) {
    std::filesystem::path resolved = target;
    if (mode.kind() == FileMode::Kind::existing) {
        // Given a null buffer, realpath allocates the result with malloc, hence free as the
        // deleter.
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(target.c_str(), nullptr), &std::free);
        if (!real) return errno;
        resolved = real.get();
        struct stat info {};
        if (::stat(resolved.c_str(), &info) != 0) return errno;
        if (!S_ISREG(info.st_mode)) return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes
        // 0644.
        place.existingBits = info.st_mode & 07777;
    }
    place.folder = resolved.parent_path();
    // A bare name such as "notes.txt" has an empty parent path, which open would refuse.
    if (place.folder.empty()) place.folder = ".";
    place.name = resolved.filename().string();
    return 0;
}

// A new temporary in the folder, created exclusively and never through a
// link. The user's files are created 0666 for the system to take the umask
// off; every other file 0600 until it gets its bits.
int createTemporary(int folder, FileMode mode, std::string& name, int& file) {
    const mode_t created = mode.kind() == FileMode::Kind::user ? 0666 : 0600;
    // Only a name already taken is worth another try; any other error ends the loop at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = temporaryName();
        file = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, created);
        if (file >= 0) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int giveMode(int folder, const Place& place, FileMode mode, int file) {
    switch (mode.kind()) {
        case FileMode::Kind::exact:
            // Created 0600; only another mode needs a change.
            return mode.bits() != 0600 && ::fchmod(file, mode.bits()) != 0 ? errno : 0;
        case FileMode::Kind::user: {
            // Saved over, a file keeps the mode its user gave it.
            struct stat existing {};
            // Flag 0 follows a link, so the mode comes from the file it names. With nothing there,
            // the temporary keeps 0666 less the umask.
            if (::fstatat(folder, place.name.c_str(), &existing, 0) == 0 && S_ISREG(existing.st_mode) &&
                ::fchmod(file, existing.st_mode & 07777) != 0) {
                return errno;
            }
            return 0;
        }
        case FileMode::Kind::existing:
            return place.existingBits != 0600 && ::fchmod(file, place.existingBits) != 0 ? errno : 0;
    }
    return 0;
}

}  // namespace

std::string temporaryName() {
    // One generator per thread, so concurrent writers need no lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uint64_t value = generator();
    std::string name = ".corvelane-";
    // Base 36 digits, lowest first: 37 gives "11" and then ten zeros. Twelve digits fit in 64
    // bits, and the whole name is 23 characters.
    for (int i = 0; i < 12; ++i, value /= 36) name.push_back(digits[value % 36]);
    return name;
}

int writeAll(int descriptor, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t count = ::write(descriptor, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // After a short write only the rest is sent: if 4 of 10 bytes went out, the next call gets
        // 6.
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
}

int flush(int descriptor) noexcept { return ::fsync(descriptor) == 0 ? 0 : errno; }

Outcome writeFile(const std::filesystem::path& target, std::string_view bytes, FileMode mode,
                  Durability durability) noexcept {
    try {
        Place place;
        if (const int failure = placeOf(target, mode, place); failure != 0) return {failure, Step::create};
        Descriptor folder{::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (folder.fd < 0) return {errno, Step::create};

        std::string temporary;
        int file = -1;
        if (const int failure = createTemporary(folder.fd, mode, temporary, file); failure != 0) {
            return {failure, Step::create};
        }
        Outcome outcome;
        // The mode is set before any content goes in. Even 0400 does not stop the writing below,
        // as access was checked when the file was opened.
        if (const int failure = giveMode(folder.fd, place, mode, file); failure != 0) {
            outcome = {failure, Step::create};
        }
        if (outcome.error == 0) {
            if (const int failure = writeAll(file, bytes); failure != 0) outcome = {failure, Step::write};
        }
        if (outcome.error == 0 && durability == Durability::durable) {
            if (const int failure = flush(file); failure != 0) outcome = {failure, Step::flush};
        }
        // Runs after a failure too, so the descriptor is not leaked, but an earlier error is the
        // one reported. A close can itself bring up a delayed write error, so it must come before
        // the rename.
        if (::close(file) != 0 && outcome.error == 0) outcome = {errno, Step::close};
        if (outcome.error == 0 &&
            ::renameat(folder.fd, temporary.c_str(), folder.fd, place.name.c_str()) != 0) {
            outcome = {errno, Step::replace};
        }
        // The errno is already stored in outcome, so the unlink cannot overwrite it.
        if (outcome.error != 0) {
            ::unlinkat(folder.fd, temporary.c_str(), 0);
            return outcome;
        }
        // The rename made durable. Should this flush fail, the new file is
        // in place all the same, and saying the write failed would be wrong.
        if (durability == Durability::durable) (void)flush(folder.fd);
        return outcome;
    } catch (...) {
        // Only the allocator throws here.
        return {ENOMEM, Step::create};
    }
}

int write(const std::filesystem::path& target, std::string_view bytes, FileMode mode,
          Durability durability) noexcept {
    return writeFile(target, bytes, mode, durability).error;
}

void replace(const std::filesystem::path& target, std::string_view bytes, FileMode mode, Durability durability) {
    if (const int failure = write(target, bytes, mode, durability); failure != 0) {
        throw std::filesystem::filesystem_error("cannot replace the file", target,
                                                std::error_code(failure, std::generic_category()));
    }
}

void replaceUserFile(const std::filesystem::path& target, std::string_view bytes) {
    replace(target, bytes, FileMode::userFile());
}

}  // namespace corvelane::AtomicFile
