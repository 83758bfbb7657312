// Bearer tokens of the gateway and the digest under which they are stored.
// A token is "cvt_" followed by the URL-safe Base64 text (no padding,
// base/Base64.h) of 32
// bytes from OpenSSL's secure random generator: 47 characters. Only its
// SHA-256 digest, as 64 lower-case hexadecimal digits, is ever stored.
// Pure functions over OpenSSL; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvelane::GatewayTokens {

inline constexpr const char* kTokenPrefix = "cvt_";

// Absent when the random generator fails.
std::optional<std::string> newToken();

// Lower-case hexadecimal SHA-256 of the text's bytes.
std::string sha256Hex(std::string_view text);

}  // namespace corvelane::GatewayTokens
