/*
 * Cuts a URL text at its delimiters without a failure result: a piece that is not found stays
 * absent or empty. split hands out the query still escaped, and queryItems decodes names and
 * values only after cutting them apart, so an escaped "&" or "=" stays inside its item. The
 * functions share no state.
 */
#include "app/shell/URLText.h"

#include "core/base/Text.h"

namespace corvelane::URLText {

namespace {

bool isSchemeStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSchemeChar(char c) { return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

}  // namespace

// Changes only A to Z, byte by byte and independent of the locale, so the bytes of UTF-8 sequences
// pass through unaltered.
std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

Parts split(std::string_view url) {
    Parts parts;
    std::string_view rest = url;
    const auto colon = rest.find(':');
    if (colon != std::string_view::npos && colon > 0 && isSchemeStart(rest[0])) {
        bool plain = true;
        for (std::size_t i = 0; i < colon; ++i) plain = plain && isSchemeChar(rest[i]);
        // A colon ends a scheme only if everything before it fits one: "12:30" starts with a digit
        // and so stays whole in the path. The scheme keeps its letter case.
        if (plain) {
            parts.scheme = std::string(rest.substr(0, colon));
            rest.remove_prefix(colon + 1);
        }
    }
    // The fragment is cut first, so a question mark inside it starts no query: "a#b?c" leaves the
    // path "a" and no query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        // User information and port are no part of the host.
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        if (const auto portColon = authority.rfind(':'); portColon != std::string_view::npos &&
                                                         authority.find(']') == std::string_view::npos) {
            authority = authority.substr(0, portColon);
        }
        if (!authority.empty()) parts.host = std::string(authority);
    }
    parts.path = std::string(rest);
    return parts;
}

std::vector<QueryItem> queryItems(std::string_view rawQuery) {
    std::vector<QueryItem> items;
    std::size_t start = 0;
    // The bound includes the size itself, so a trailing "&" still yields an item: "a=1&" gives
    // two, and an empty query gives one with an empty name.
    while (start <= rawQuery.size()) {
        const auto end = rawQuery.find('&', start);
        std::string_view item = rawQuery.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        QueryItem decoded;
        // Only the first "=" separates: "a=b=c" has the raw value "b=c", and "a" has none.
        const auto equals = item.find('=');
        std::string_view name = item.substr(0, equals);
        decoded.name = percentDecoded(name).value_or(std::string(name));
        if (equals != std::string_view::npos) decoded.value = percentDecoded(item.substr(equals + 1));
        items.push_back(std::move(decoded));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return items;
}

}  // namespace corvelane::URLText
