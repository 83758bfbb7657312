#include "core/account/ServiceBaseURL.h"

#include "core/store/Text.h"

#include <cctype>

namespace corvelane {

namespace {

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool isUnreserved(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c) {
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}

// Every byte is an unreserved or sub-delimiter character, one of `extra`, or
// part of a well-formed percent escape.
bool allowedCharacters(std::string_view text, std::string_view extra) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) return false;
            i += 2;
            continue;
        }
        if (!isUnreserved(c) && !isSubDelimiter(c) && extra.find(c) == std::string_view::npos) return false;
    }
    return true;
}

bool isLoopbackIPv4(std::string_view host) {
    int parts = 0;
    std::size_t at = 0;
    int first = -1;
    while (at <= host.size()) {
        std::size_t end = host.find('.', at);
        if (end == std::string_view::npos) end = host.size();
        const std::string_view part = host.substr(at, end - at);
        if (part.empty() || part.size() > 3) return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        if (parts == 0) first = value;
        ++parts;
        at = end + 1;
    }
    return parts == 4 && first == 127;
}

bool isLoopbackHost(std::string_view host) {
    if (host == "[::1]") return true;
    std::string lower(host);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "localhost" || isLoopbackIPv4(lower);
}

bool validHost(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        if (host.size() < 4 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2)) {
            if (!isHexDigit(c) && c != ':' && c != '.') return false;
        }
        return true;
    }
    return allowedCharacters(host, "");
}

bool validPort(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    long value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= 65535;
}

}  // namespace

std::optional<std::string> normalisedServiceBaseURL(std::string_view text) {
    std::string url = trimmed(text);
    const auto first = url.find_first_not_of('/');
    if (first == std::string::npos) return std::nullopt;
    url = url.substr(first, url.find_last_not_of('/') - first + 1);

    // The scheme is compared on the text as given: upper-case letters do not
    // match.
    bool plain = false;
    std::size_t at = 0;
    if (url.rfind("https://", 0) == 0) {
        at = 8;
    } else if (url.rfind("http://", 0) == 0) {
        plain = true;
        at = 7;
    } else {
        return std::nullopt;
    }

    const std::size_t authorityEnd = url.find_first_of("/?#", at);
    const std::string_view authority =
        std::string_view(url).substr(at, (authorityEnd == std::string::npos ? url.size() : authorityEnd) - at);
    const std::string_view rest =
        authorityEnd == std::string::npos ? std::string_view() : std::string_view(url).substr(authorityEnd);
    if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    if (!allowedCharacters(rest, "/:@")) return std::nullopt;

    std::string_view hostAndPort = authority;
    if (const auto userEnd = authority.rfind('@'); userEnd != std::string_view::npos) {
        if (!allowedCharacters(authority.substr(0, userEnd), ":")) return std::nullopt;
        hostAndPort = authority.substr(userEnd + 1);
    }
    std::string_view host = hostAndPort;
    const auto bracketEnd = hostAndPort.rfind(']');
    const auto colon = hostAndPort.rfind(':');
    if (colon != std::string_view::npos && (bracketEnd == std::string_view::npos || colon > bracketEnd)) {
        if (!validPort(hostAndPort.substr(colon + 1))) return std::nullopt;
        host = hostAndPort.substr(0, colon);
    }
    if (!validHost(host)) return std::nullopt;
    if (plain && !isLoopbackHost(host)) return std::nullopt;
    return url;
}

std::string serviceURL(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string url(base);
    url += '/';
    url += path;
    return url;
}

}  // namespace corvelane
