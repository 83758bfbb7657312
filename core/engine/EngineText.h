// UTF-8 helpers of the engine bridge: walking a text by Unicode scalars with
// ill-formed bytes read as U+FFFD. The validity check and the text equality
// are the base layer's (core/base/Text.h), included here for the engine's
// files. Pure functions, any thread.
#pragma once

#include "core/base/Text.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace corvelane::engine {

// Decodes the scalar starting at `pos` and advances `pos` past it. An
// ill-formed sequence yields U+FFFD and advances by its maximal subpart, so
// the walk never stalls and never reads past the end.
char32_t nextScalar(std::string_view text, std::size_t& pos);

void appendUTF8(std::string& out, char32_t scalar);

}  // namespace corvelane::engine
