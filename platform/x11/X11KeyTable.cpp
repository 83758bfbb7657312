/*
 * Translates a virtual key code to an X key symbol by a linear search through a fixed table,
 * giving nothing when no entry matches.
 */
#include "platform/x11/X11KeyTable.h"

#include <X11/keysym.h>

#include <array>
#include <utility>

namespace corvelane {

namespace {

// The order of the pairs has no meaning, but each code appears once, because the search returns
// the first match. The size must follow the number of pairs: too small does not compile, too large
// adds pairs of zeros. Letters map to their lower-case symbols.
constexpr std::array<std::pair<std::uint32_t, unsigned long>, 66> kKeysyms = {{
    {0, XK_a},         {1, XK_s},          {2, XK_d},          {3, XK_f},          {4, XK_h},
    {5, XK_g},         {6, XK_z},          {7, XK_x},          {8, XK_c},          {9, XK_v},
    {11, XK_b},        {12, XK_q},         {13, XK_w},         {14, XK_e},         {15, XK_r},
    {16, XK_y},        {17, XK_t},         {31, XK_o},         {32, XK_u},         {34, XK_i},
    {35, XK_p},        {37, XK_l},         {38, XK_j},         {40, XK_k},         {45, XK_n},
    {46, XK_m},        {18, XK_1},         {19, XK_2},         {20, XK_3},         {21, XK_4},
    {23, XK_5},        {22, XK_6},         {26, XK_7},         {28, XK_8},         {25, XK_9},
    {29, XK_0},        {122, XK_F1},       {120, XK_F2},       {99, XK_F3},        {118, XK_F4},
    {96, XK_F5},       {97, XK_F6},        {98, XK_F7},        {100, XK_F8},       {101, XK_F9},
    {109, XK_F10},     {103, XK_F11},      {111, XK_F12},      {36, XK_Return},    {49, XK_space},
    {48, XK_Tab},      {126, XK_Up},       {125, XK_Down},     {123, XK_Left},     {124, XK_Right},
    {24, XK_equal},    {27, XK_minus},     {30, XK_bracketright}, {33, XK_bracketleft},
    {39, XK_apostrophe}, {41, XK_semicolon}, {42, XK_backslash}, {43, XK_comma}, {44, XK_slash},
    {47, XK_period},   {50, XK_grave},
}};

}  // namespace

// Neighbouring codes need not give neighbouring symbols: 22 gives XK_6 and 23 gives XK_5. Code 10
// is not in the table, so it ends in nullopt.
std::optional<unsigned long> x11KeysymForVirtualKey(std::uint32_t virtualKeyCode) {
    for (const auto& [code, keysym] : kKeysyms) {
        if (code == virtualKeyCode) return keysym;
    }
    return std::nullopt;
}

}  // namespace corvelane
