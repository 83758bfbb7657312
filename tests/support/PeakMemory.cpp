/*
 * Measures through Linux's /proc/self: it writes clear_refs, then reads VmHWM and VmRSS from
 * status.
 */
#include "support/PeakMemory.h"

#include <fstream>
#include <string>

namespace corvelane::test {

namespace {

// A "Vm...:  <n> kB" line of /proc/self/status, in bytes; -1 without one.
std::int64_t statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1)) * 1024;
    }
    return -1;
}

}  // namespace

PeakMemory::PeakMemory() {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    reset.close();
    // A buffered write may fail only on close, so good() is asked after close(). VmHWM must be
    // readable too, else growth has no peak.
    measuring_ = reset.good() && statusBytes("VmHWM") >= 0;
    startBytes_ = statusBytes("VmRSS");
}

std::int64_t PeakMemory::growthBytes() const { return statusBytes("VmHWM") - startBytes_; }

}  // namespace corvelane::test
