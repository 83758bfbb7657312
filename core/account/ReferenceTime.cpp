#include "core/account/ReferenceTime.h"

#include <chrono>

namespace corvelane {

double referenceSecondsNow() {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<double>(sinceEpoch - kReferenceDateUnixSeconds * 1'000'000) / 1e6;
}

}  // namespace corvelane
