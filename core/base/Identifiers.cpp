#include "core/base/Identifiers.h"

#include <sys/random.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace corvelane {

namespace {

void fillRandom(unsigned char* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::getrandom(out + done, count - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("The system's random source failed.");
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::string uuidLowercase() {
    unsigned char b[16];
    fillRandom(b, sizeof b);
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char out[37];
    std::snprintf(out, sizeof out,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                  b[15]);
    return out;
}

std::string uuidUppercase() {
    std::string id = uuidLowercase();
    for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

std::string newIdentifier(std::string_view prefix) { return std::string(prefix) + uuidLowercase(); }

std::uint64_t secureRandomBelow(std::uint64_t bound) {
    if (bound <= 1) return 0;
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    for (;;) {
        std::uint64_t value;
        fillRandom(reinterpret_cast<unsigned char*>(&value), sizeof value);
        if (value < limit) return value % bound;
    }
}

}  // namespace corvelane
