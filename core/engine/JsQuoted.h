// Writes a text as a JavaScript string literal in double quotes, for script
// text that has to carry a text of its own. The escapes keep every scalar
// intact, including U+2028 and U+2029, which older script grammars read as
// line terminators inside a literal. Ill-formed UTF-8 becomes U+FFFD.
// The engine's own calls do not splice requests into script text (each
// distinct script stays compiled in the script engine); they pass requests
// as string values instead. Pure function, any thread.
#pragma once

#include <string>
#include <string_view>

namespace corvelane {

std::string jsQuoted(std::string_view text);

}  // namespace corvelane
