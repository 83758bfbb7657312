// The text form shared by every error enumeration of the system: a case name,
// then its values in parentheses. Text values are quoted with the escapes the
// error texts use everywhere ("\"", "\\", "\n", control characters as \u{hex}).
// Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace corvelane {

// `"text"` with the error-text escapes.
std::string quotedErrorValue(std::string_view text);

// `name("payload")`.
std::string describeCase(std::string_view name, std::string_view payload);

}  // namespace corvelane
