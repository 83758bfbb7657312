// How far this process's resident memory rose over a stretch of a test.
// Construction resets the kernel's high-water mark (Linux: writing "5" to
// /proc/self/clear_refs) and notes the resident size; `growthBytes` is the
// high-water mark since then less that size. Threads of the process count
// alike, so the stretch should run little beside what it measures.
// Not thread-safe: one test thread uses it.
#pragma once

#include <cstdint>

namespace corvelane::test {

class PeakMemory {
public:
    PeakMemory();
    // False when the mark could not be reset; growthBytes then means nothing.
    bool measuring() const { return measuring_; }
    std::int64_t growthBytes() const;

private:
    bool measuring_ = false;
    std::int64_t startBytes_ = 0;
};

}  // namespace corvelane::test
