// Writes a text as a JavaScript string literal in double quotes, so request
// documents and typed texts can be spliced into the script that calls an
// engine function. The escapes keep every scalar intact, including U+2028
// and U+2029, which older script grammars read as line terminators inside a
// literal. Ill-formed UTF-8 becomes U+FFFD. Pure function, any thread.
#pragma once

#include <string>
#include <string_view>

namespace corvelane {

std::string jsQuoted(std::string_view text);

}  // namespace corvelane
