// Accelerator texts as the web interface stores them ("CommandOrControl+Shift+K")
// and the key combination they stand for. The combination is kept in the
// portable numbering the interface and the hot-key centre share: the virtual
// key codes of the ANSI keyboard layout and the modifier bits below. A
// platform backend turns those into its own keys (see platform/x11).
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvelane {

namespace HotKeyModifier {
inline constexpr std::uint32_t command = 256;
inline constexpr std::uint32_t shift = 512;
inline constexpr std::uint32_t option = 2048;
inline constexpr std::uint32_t control = 4096;
}  // namespace HotKeyModifier

struct ParsedHotKey {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    bool operator==(const ParsedHotKey&) const = default;
};

// Absent for fewer than two pieces, a word that is not a modifier before the
// last piece, or a key name outside the table. "+" cannot be named as a key.
std::optional<ParsedHotKey> parseHotKeyAccelerator(std::string_view accelerator);

// The key code of a key name, matched after trimming and lower-casing.
std::optional<std::uint32_t> hotKeyCode(std::string_view name);

}  // namespace corvelane
