// The text under which a failed apply is recorded in an operation's
// error_message: the error's text form, cut to 300 characters. Internal
// database failures are recorded by their case name alone, so no database
// text is ever kept where a client can read it. Pure; any thread.
#pragma once

#include <exception>
#include <string>

namespace corvelane {

inline constexpr std::size_t kRecordedErrorCharacters = 300;

std::string recordedErrorText(const std::exception_ptr& error);

}  // namespace corvelane
