#include "core/base/Identifiers.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>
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

namespace {

// Bumped in the child of every fork, so that a child never hands out the
// identifiers its parent's buffers still hold.
std::atomic<unsigned> forkGeneration{0};

void afterForkInChild() { forkGeneration.fetch_add(1, std::memory_order_relaxed); }

// An import draws two identifiers a row, a few hundred thousand in one
// transaction; one system call for every 32 of them instead of one each.
// The bytes still come from the secure source; identifiers are no secret,
// so holding a few of them ahead costs nothing.
void identifierBytes(unsigned char (&out)[16]) {
    static const int registered = ::pthread_atfork(nullptr, nullptr, afterForkInChild);
    (void)registered;
    struct Pool {
        unsigned char bytes[512];
        std::size_t used = sizeof bytes;
        unsigned generation = 0;
    };
    thread_local Pool pool;
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    if (pool.used + sizeof out > sizeof pool.bytes || pool.generation != generation) {
        fillRandom(pool.bytes, sizeof pool.bytes);
        pool.used = 0;
        pool.generation = generation;
    }
    std::memcpy(out, pool.bytes + pool.used, sizeof out);
    pool.used += sizeof out;
}

// A version 4 UUID in the 8-4-4-4-12 form with the given hex digits; called
// for every outbox and audit row, so no printf.
std::string uuidText(const char* digits) {
    unsigned char b[16];
    identifierBytes(b);
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    std::string out(36, '-');
    std::size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) ++at;
        out[at++] = digits[b[i] >> 4];
        out[at++] = digits[b[i] & 0x0F];
    }
    return out;
}

}  // namespace

std::string uuidLowercase() { return uuidText("0123456789abcdef"); }

std::string uuidUppercase() { return uuidText("0123456789ABCDEF"); }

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
