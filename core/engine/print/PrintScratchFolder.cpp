/*
 * Draws a random UUID, makes one folder named after it and keeps the path for the destructor to
 * remove. The random name makes a clash unlikely, and mkdir settles the matter by failing if the
 * name is taken. A step the system refuses leaves the constructor as an exception, while the
 * destructor swallows its own errors.
 */
#include "core/engine/print/PrintScratchFolder.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

namespace corvelane {
namespace {

std::string randomUUID() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop asks
    // for the rest until all 16 are in.
    while (filled < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::filesystem::filesystem_error("secure random source unavailable",
                                                    std::error_code(errno, std::generic_category()));
        }
        filled += static_cast<std::size_t>(n);
    }
    // Marks the UUID as version 4 with the standard variant: 0xAB in byte 6 becomes 0x4B, and 0xFF
    // in byte 8 becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace

PrintScratchFolder::PrintScratchFolder() {
    std::filesystem::path parent = std::filesystem::temp_directory_path();
    std::filesystem::create_directories(parent);
    std::filesystem::path folder = parent / ("corvelane-print-" + randomUUID());
    // mkdir with 0700 never grants more than that, and it fails rather than
    // reuse a folder someone else made under the same name.
    if (::mkdir(folder.c_str(), 0700) != 0)
        throw std::filesystem::filesystem_error("cannot create print folder", folder,
                                                std::error_code(errno, std::generic_category()));
    path_ = folder;
    // A umask can only take bits away; make sure the owner keeps full access.
    if (::chmod(folder.c_str(), 0700) != 0) {
        // errno is saved first because the removal may overwrite it. The folder is removed here
        // because the destructor does not run for an object whose constructor throws.
        std::error_code ec(errno, std::generic_category());
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        throw std::filesystem::filesystem_error("cannot make print folder private", folder, ec);
    }
}

PrintScratchFolder::~PrintScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace corvelane
