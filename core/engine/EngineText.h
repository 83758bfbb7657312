// UTF-8 helpers of the engine bridge: walking a text by Unicode scalars with
// ill-formed bytes read as U+FFFD, a strict validity check for script files,
// and the text equality of engine documents (canonically equivalent texts
// are equal). Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvelane::engine {

// Decodes the scalar starting at `pos` and advances `pos` past it. An
// ill-formed sequence yields U+FFFD and advances by its maximal subpart, so
// the walk never stalls and never reads past the end.
char32_t nextScalar(std::string_view text, std::size_t& pos);

void appendUTF8(std::string& out, char32_t scalar);

bool isValidUTF8(std::string_view bytes);

// The text with every ill-formed sequence replaced by U+FFFD, as nextScalar
// reads it; a valid text comes back unchanged.
std::string repairedUTF8(std::string_view text);

// Equality on NFC forms.
bool textEquals(std::string_view a, std::string_view b);

}  // namespace corvelane::engine
