// Row identifiers: a version-4 UUID from the system's secure random source.
// Rows take a type prefix and the lower-case form ("tsk_", "nte_", "out_", ...);
// audit rows take the bare upper-case form. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvelane {

std::string uuidLowercase();
std::string uuidUppercase();
// prefix + lower-case UUID, e.g. newIdentifier("tsk_").
std::string newIdentifier(std::string_view prefix);
// A uniformly drawn number in [0, bound).
std::uint64_t secureRandomBelow(std::uint64_t bound);

}  // namespace corvelane
