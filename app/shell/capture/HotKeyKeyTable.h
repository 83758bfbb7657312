// The key names an accelerator may end with and their virtual key codes (the
// ANSI layout's numbering), in the order they are searched. "enter" is the
// main Return key, not the keypad's. The X11 backend keeps its own table from
// these codes to key symbols.
//
// Constant data; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace corvelane {

struct HotKeyName {
    std::string_view name;
    std::uint32_t keyCode;
};

inline constexpr std::array<HotKeyName, 67> kHotKeyNames = {{
    // Letters
    {"a", 0}, {"s", 1}, {"d", 2}, {"f", 3}, {"h", 4}, {"g", 5}, {"z", 6}, {"x", 7}, {"c", 8}, {"v", 9},
    {"b", 11}, {"q", 12}, {"w", 13}, {"e", 14}, {"r", 15}, {"y", 16}, {"t", 17}, {"o", 31}, {"u", 32},
    {"i", 34}, {"p", 35}, {"l", 37}, {"j", 38}, {"k", 40}, {"n", 45}, {"m", 46},
    // Digits
    {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"5", 23}, {"6", 22}, {"7", 26}, {"8", 28}, {"9", 25},
    {"0", 29},
    // Function keys
    {"f1", 122}, {"f2", 120}, {"f3", 99}, {"f4", 118}, {"f5", 96}, {"f6", 97}, {"f7", 98}, {"f8", 100},
    {"f9", 101}, {"f10", 109}, {"f11", 103}, {"f12", 111},
    // Named keys
    {"return", 36}, {"enter", 36}, {"space", 49}, {"tab", 48}, {"arrowup", 126}, {"arrowdown", 125},
    {"arrowleft", 123}, {"arrowright", 124},
    // Punctuation
    {"=", 24}, {"-", 27}, {"]", 30}, {"[", 33}, {"'", 39}, {";", 41}, {"\\", 42}, {",", 43}, {"/", 44},
    {".", 47}, {"`", 50},
}};

}  // namespace corvelane
