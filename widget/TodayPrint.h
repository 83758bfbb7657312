// The text form of one Today entry, as `corvelane-today --print` and
// `--placeholder` write it: the heading, then one title per line in the
// file's order (or the placeholder line for an entry without a snapshot),
// each line ending in "\n", UTF-8. A line break inside a title (LF, CR, CR LF,
// VT, FF, NEL, LS, PS) becomes one space, so each task stays one line.
// Pure functions; any thread.
#pragma once

#include "widget/CorvelaneTodayProvider.h"

#include <string>
#include <string_view>

namespace corvelane {

std::string todayPrintText(const CorvelaneTodayEntry& entry);
std::string todayOneLine(std::string_view title);

}  // namespace corvelane
