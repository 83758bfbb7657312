// UTF-8 <-> UTF-16 for the markdown editor, whose plan counts UTF-16 units
// while notes and GTK hold UTF-8. Ill-formed input (bytes that are not
// UTF-8, lone surrogates) becomes U+FFFD, so the result is always valid for
// the other side. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace corvelane::markdown {

std::u16string utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::u16string_view text);

}  // namespace corvelane::markdown
