/*
 * Normalises the text of a base URL and accepts or refuses it. The text is trimmed, screened byte
 * by byte, then split into scheme, host and port, and each part is checked in turn. Plain http
 * passes only if isLoopbackHost accepts the host, which it judges from the text without any name
 * lookup.
 */
#include "core/syncclient/SyncBaseURL.h"

#include "core/store/Text.h"

#include <cstdint>

namespace corvelane {

namespace {

bool isDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Four dotted decimal parts of 0 to 255; the first one returned.
std::optional<int> firstOctetOfIPv4(std::string_view host) {
    int parts = 0;
    int first = -1;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = host.find('.', start);
        const std::string_view part = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Refuses empty parts, as in "127..0.1", and keeps the number short enough that stoi
        // cannot overflow.
        if (!isDigits(part) || part.size() > 3) return std::nullopt;
        const int value = std::stoi(std::string(part));
        if (value > 255) return std::nullopt;
        if (parts == 0) first = value;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // Counted after the loop, so both "127.1" and "127.0.0.1.5" are refused.
    if (parts != 4) return std::nullopt;
    return first;
}

bool equalsASCIICaseless(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        // Only the first argument is folded, so the second must be given in lower case.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

bool isLoopbackHost(std::string_view host) {
    if (host == "[::1]" || equalsASCIICaseless(host, "localhost")) return true;
    const auto first = firstOctetOfIPv4(host);
    return first && *first == 127;
}

std::optional<std::string> normalisedSyncBaseURL(std::string_view text) {
    std::string url = trimmed(text);
    const auto first = url.find_first_not_of('/');
    if (first == std::string::npos) return std::nullopt;
    url = url.substr(first, url.find_last_not_of('/') - first + 1);

    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7f || c == '?' || c == '#' || c == '\\') return std::nullopt;
    }
    const auto separator = url.find("://");
    if (separator == std::string::npos) return std::nullopt;
    const std::string scheme = url.substr(0, separator);
    if (scheme != "https" && scheme != "http") return std::nullopt;

    const std::size_t authorityStart = separator + 3;
    // Without a path, find gives npos and min picks the end of the text.
    const std::size_t authorityEnd = std::min(url.find('/', authorityStart), url.size());
    const std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    if (authority.find('@') != std::string::npos) return std::nullopt;

    std::string host;
    std::string port;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        // A position of 1 means empty brackets, "[]".
        if (close == std::string::npos || close == 1) return std::nullopt;
        host = authority.substr(0, close + 1);
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            hasPort = true;
            port = rest.substr(1);
        }
    } else {
        // The first colon ends the host, so an IPv6 literal without brackets such as "::1" leaves
        // an empty host and is refused below.
        const auto colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            hasPort = true;
            port = authority.substr(colon + 1);
        }
    }
    if (host.empty()) return std::nullopt;
    // "host:" has a port mark but no digits and is refused. The length test comes before stoi,
    // which would throw on a very long number.
    if (hasPort && (!isDigits(port) || port.size() > 5 || std::stoi(port) > 65535)) return std::nullopt;
    if (scheme == "http" && !isLoopbackHost(host)) return std::nullopt;
    return url;
}

}  // namespace corvelane
