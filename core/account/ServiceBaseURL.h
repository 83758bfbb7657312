// The base URL of an account-service client, checked once when the client is
// made: white space and line breaks trimmed from both ends, then every "/";
// the scheme exactly "https" or "http" (no other letter case); a host; no
// query or fragment, since paths are appended to it. Plain "http" is taken
// only for a loopback host (127.0.0.0/8, [::1], localhost), so a token never
// crosses a network in clear text.
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

// The normalised base URL, or none when it cannot be used.
std::optional<std::string> normalisedServiceBaseURL(std::string_view text);

// `base` followed by `path`, with exactly one "/" between them.
std::string serviceURL(std::string_view base, std::string_view path);

}  // namespace corvelane
