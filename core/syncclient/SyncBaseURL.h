// The rules for the base URL of the account service's sync endpoints, kept
// apart so the client and the sign-in code judge a URL the same way.
//
// The text is trimmed of white space and line breaks, then of every "/" at
// either end. It must then read "https://host[:port][/path]" or, only for a
// loopback host (127.0.0.0/8, [::1], localhost), "http://...": the scheme is
// compared on the raw text, so "HTTPS://x" is refused. A URL with user
// information, a query, a fragment, white space, control or non-ASCII bytes,
// an empty host or a bad port is refused too: it could not be extended by
// the endpoint paths safely, or would send the token to an unintended place.
//
// Pure function; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

// The normalised base URL, or absent when it cannot be used.
std::optional<std::string> normalisedSyncBaseURL(std::string_view text);

// Whether `host` (as written in a URL, IPv6 literals in brackets) names this
// machine's loopback interface.
bool isLoopbackHost(std::string_view host);

}  // namespace corvelane
