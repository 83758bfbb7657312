// The text a failed bridge request shows the page. Every error type of the
// system describes itself (what() is its describe()): the store's and the
// services' enumerations in the case form (`invalidField("note_id")`,
// `readOnlySource`), the bridge's own errors and other domain-and-code
// errors as the one-line domain rendering, the rest with their own
// description. Standard library failures that carry a code (file and system
// errors, the JSON library's errors) are rendered in the domain form with
// their category or library as the domain. A thrown value that is no
// exception at all is named by its type.
//
// Pure function; any thread. Never throws.
#pragma once

#include <exception>
#include <string>

namespace corvelane {

std::string bridgeErrorText(const std::exception_ptr& failure) noexcept;

// The failure's description alone, for log lines and alerts: for errors with
// a domain and a code only their description ("Unsupported native channel:
// x", "filesystem error: ..."), never the domain line; every other error as
// bridgeErrorText gives it.
std::string errorDescription(const std::exception_ptr& failure) noexcept;

}  // namespace corvelane
