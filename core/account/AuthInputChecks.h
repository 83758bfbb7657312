// The checks the account service client makes before it sends anything: an
// e-mail address and a one-time code, each trimmed of white space and line
// breaks and then matched whole by an ICU regular expression, where "\s" is
// any Unicode white space and "\d" any Unicode decimal digit. Text that is
// not valid UTF-8 never passes. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

// The trimmed address when it matches ^[^\s@]+@[^\s@]+\.[^\s@]+$ (letter
// case kept), else none.
std::optional<std::string> validatedEmail(std::string_view email);

// The trimmed code when it matches ^\d{6}$, else none.
std::optional<std::string> validatedCode(std::string_view code);

}  // namespace corvelane
