/*
 * Converts whole texts between UTF-8 and UTF-16 through ICU, in two passes each way: the first
 * only measures the result, the second fills a string of just that size. Empty input, input over
 * the size limit and a failed second pass all give an empty string.
 */
#include "app/sources/markdown/Utf16Text.h"

#include <unicode/ustring.h>

#include <limits>

namespace corvelane::markdown {

namespace {
constexpr UChar32 replacement = 0xFFFD;
}

std::u16string utf16FromUtf8(std::string_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), replacement, nullptr,
                         &status);
    std::u16string out(static_cast<std::size_t>(length), u'\0');
    // The measuring pass leaves a buffer overflow status, and ICU functions return at once when
    // handed a failure, so it is reset.
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), replacement,
                         nullptr, &status);
    if (U_FAILURE(status)) return {};
    return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
    // One UTF-16 unit takes at most three UTF-8 bytes, so a third of the int32_t range keeps the
    // measured length within it.
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 3)) return {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), replacement, nullptr,
                       &status);
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), replacement,
                       nullptr, &status);
    if (U_FAILURE(status)) return {};
    return out;
}

}  // namespace corvelane::markdown
