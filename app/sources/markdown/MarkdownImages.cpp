/*
 * Runs the image pattern over a text and copies each match's range, alt text and URL into a list.
 * When a resolver is given, URLs that are not remote are converted to UTF-8 and passed to it for a
 * local path.
 */
#include "app/sources/markdown/MarkdownPreviewPlan.h"

#include "app/sources/markdown/MarkdownRegex.h"

#include <unicode/ustring.h>

namespace corvelane::MarkdownPreviewPlan {

namespace {

// Strict UTF-8: a URL holding a lone surrogate has no file path.
std::optional<std::string> utf8Of(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    // The first call only measures, so a buffer overflow is its normal outcome; any other failure,
    // such as a lone surrogate, means there is no UTF-8 form.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::string out(static_cast<std::size_t>(length), '\0');
    // ICU functions return at once when handed a failed status, so the overflow must be cleared
    // before the converting call.
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}

}  // namespace

std::vector<MarkdownImage> images(std::u16string_view text, const MarkdownImageResolving* resolver) {
    std::vector<MarkdownImage> found;
    auto pattern = markdown::compilePattern(imagePattern);
    if (!pattern) return found;
    markdown::forEachMatch(*pattern, text, [&](const markdown::RegexMatch& match) {
        TextRange alt = match.group(1);
        TextRange url = match.group(2);
        MarkdownImage image{match.whole(), std::u16string(text.substr(alt.location, alt.length)),
                            std::u16string(text.substr(url.location, url.length)), std::nullopt};
        bool remote = image.url.find(u"://") != std::u16string::npos || image.url.starts_with(u"data:");
        if (resolver && !remote) {
            if (auto urlText = utf8Of(image.url)) image.localPath = resolver->localPath(*urlText);
        }
        found.push_back(std::move(image));
    });
    return found;
}

}  // namespace corvelane::MarkdownPreviewPlan
