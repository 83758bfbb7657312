// Percent-decoding of URL text, as the deep links, the scheme handler and the
// note mentions read it. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

// Decodes "%XX" escapes once; absent for a "%" not followed by two hex digits
// or a result that is not valid UTF-8.
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace corvelane
