// The version number of the sync protocol that this build speaks: requests
// carry it and responses must name it.
#pragma once

#include <cstdint>

namespace corvelane {

inline constexpr std::int64_t kSyncProtocolVersion = 1;

}  // namespace corvelane
