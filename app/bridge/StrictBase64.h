// Decoding of standard Base64 (RFC 4648, "+" and "/", "=" padding) with no
// tolerance: the text's length is a multiple of four, padding only closes
// it, and any other byte, a blank or a line break included, makes the text
// undecodable. Pasted data that a lenient decoder would half-read is refused
// whole instead. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvelane::StrictBase64 {

// The bytes, or nothing when the text is not strict Base64. The empty text
// decodes to no bytes.
std::optional<std::string> decode(std::string_view text);

}  // namespace corvelane::StrictBase64
