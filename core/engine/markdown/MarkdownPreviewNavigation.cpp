/*
 * Decides whether a preview may follow a navigation: the target must be the same file URL as the
 * shown document, apart from the fragment. Both URLs are split into parts and compared part by
 * part, and anything that does not parse is refused.
 */
#include "core/engine/markdown/MarkdownPreviewNavigation.h"

#include <cctype>
#include <string_view>

namespace corvelane::MarkdownPreviewNavigation {
namespace {

// The parts of an absolute URL, split as RFC 3986 appendix B does. Absent and
// empty stay different: "file:///a?" has an empty query, "file:///a" none.
struct URLComponents {
    std::string scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

// The cast matters because isxdigit is undefined for negative values, which a plain char can hold.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Only the characters a URL may hold, with well-formed percent escapes: a
// text that is not a URL cannot be compared as one.
bool hasValidCharacters(std::string_view text) {
    static constexpr std::string_view allowed =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@!$&'()*+,;=";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must exist before they are read, so a text ending in "%4" is refused.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
            i += 2;
        } else if (allowed.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::optional<URLComponents> split(const std::string& url) {
    if (!hasValidCharacters(url)) return std::nullopt;
    std::string_view rest = url;
    URLComponents parts;

    // The first delimiter must be the colon after the scheme. In "a/b:c" the slash comes first,
    // which makes it a relative reference.
    std::size_t colon = rest.find_first_of(":/?#");
    if (colon == std::string_view::npos || colon == 0 || rest[colon] != ':') return std::nullopt;
    parts.scheme = std::string(rest.substr(0, colon));
    if (!std::isalpha(static_cast<unsigned char>(parts.scheme[0]))) return std::nullopt;
    for (char& c : parts.scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
        // Schemes ignore case, so "FILE" and "file" compare equal.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    rest.remove_prefix(colon + 1);

    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        parts.authority = std::string(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    parts.path = std::string(rest);
    return parts;
}

}  // namespace

bool allows(const std::optional<std::string>& url, const std::optional<std::string>& document, bool isLinkActivation) {
    if (!url || !document) return false;
    std::optional<URLComponents> target = split(*url);
    std::optional<URLComponents> shown = split(*document);
    if (!target || !shown) return false;
    if (target->scheme != "file" || shown->scheme != "file") return false;
    // A clicked link must name a place within the document; other navigations, such as loading the
    // document itself, may come without a fragment.
    if (isLinkActivation && !target->fragment) return false;
    // The comparison is textual, without decoding escapes or resolving dot segments: "%41" and "A"
    // differ.
    return target->authority == shown->authority && target->path == shown->path && target->query == shown->query;
}

}  // namespace corvelane::MarkdownPreviewNavigation
