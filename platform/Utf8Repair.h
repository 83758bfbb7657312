// Turns bytes that should be UTF-8 into valid UTF-8: every ill-formed
// sequence (stray continuation bytes, truncated or overlong forms, encoded
// surrogates, values past U+10FFFF) becomes one U+FFFD per maximal invalid
// subpart, the way the Unicode standard recommends; valid text comes back
// unchanged. Pure function; any thread.
#pragma once

#include <string>
#include <string_view>

namespace corvelane::platform {

std::string repairUtf8(std::string_view bytes);

}  // namespace corvelane::platform
