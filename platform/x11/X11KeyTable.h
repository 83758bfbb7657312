// The X key symbols of the portable virtual key codes that accelerators are
// parsed into (the ANSI keyboard layout's numbering): letters, digits,
// function keys, Return, Space, Tab, the arrows and the punctuation keys.
//
// Pure function; any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace corvelane {

// Absent for a code outside the accelerator table.
std::optional<unsigned long> x11KeysymForVirtualKey(std::uint32_t virtualKeyCode);

}  // namespace corvelane
