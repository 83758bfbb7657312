/*
 * Parses a URL in two separate ways that share the splitting, the query lookup and the NUL test.
 * The route compares the host and the whole lower-cased path; the deep link cuts the path into
 * components and compares them as sent. A new link has to be added to both readings if both are to
 * take it.
 */
#include "app/shell/DeepLinks.h"

#include "app/shell/URLText.h"
#include "core/base/Text.h"

#include <vector>

namespace corvelane {

namespace {

// The first item named exactly "text"; absent when there is none or it has
// no (decodable) value.
std::optional<std::string> firstTextValue(const std::optional<std::string>& rawQuery) {
    if (!rawQuery) return std::nullopt;
    for (const auto& item : URLText::queryItems(*rawQuery)) {
        // The first match decides even when it has no value; a later "text" item is not consulted.
        if (item.name == "text") return item.value;
    }
    return std::nullopt;
}

// Empty pieces are dropped, so "/capture//voice/" gives "capture" and "voice", just as
// "/capture/voice" does.
std::vector<std::string> pathComponents(const std::string& path) {
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = path.find('/', start);
        std::string piece = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty()) components.push_back(std::move(piece));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return components;
}

bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Absent when the text holds a NUL at either decoding: the link is refused.
std::optional<CorvelaneDeepLink> voiceCapture(const std::optional<std::string>& rawQuery) {
    const auto value = firstTextValue(rawQuery);
    // A link without text is still a capture link, with an empty prefill.
    if (!value) return CorvelaneDeepLink{CorvelaneDeepLink::Kind::voiceCapture, {}};
    if (holdsNul(*value)) return std::nullopt;
    // Second decoding: "a%2520b" in the link arrives here as "a%20b" and becomes "a b".
    std::string prefill = URLText::percentDecoded(*value).value_or(std::string());
    // Tested again because "%2500" passes the first test as "%00" and turns into a NUL only in the
    // second decoding.
    if (holdsNul(prefill)) return std::nullopt;
    return CorvelaneDeepLink{CorvelaneDeepLink::Kind::voiceCapture, std::move(prefill)};
}

}  // namespace

CorvelaneURLRoute CorvelaneURLRoute::fromURL(std::string_view url) {
    const auto parts = URLText::split(url);
    if (!parts.scheme || URLText::asciiLowercased(*parts.scheme) != "corvelane") return {};
    if (!parts.host) return {};
    const std::string host = URLText::asciiLowercased(*parts.host);
    const std::string path = URLText::asciiLowercased(parts.path);
    if (host == "today") return {Kind::today, {}};
    if (host == "compose") return {Kind::compose, {}};
    // The whole path must match after lower-casing: "/Voice" is taken, while "/voice/" falls
    // through to unknown.
    if (host == "capture" && path == "/voice") {
        std::string text = firstTextValue(parts.query).value_or(std::string());
        // A NUL would cut the title wherever it is written as a C string
        // (the menu, the widget), so the link is refused, as the scheme
        // handler refuses a path holding one.
        if (holdsNul(text)) return {};
        // Blank text opens the composer instead. Trimming serves this test alone; a captured text
        // keeps its outer spaces.
        if (trimmed(text).empty()) return {Kind::compose, {}};
        return {Kind::captureTask, std::move(text)};
    }
    return {};
}

std::optional<CorvelaneDeepLink> CorvelaneDeepLink::fromURL(std::string_view url) {
    const auto parts = URLText::split(url);
    if (!parts.scheme || URLText::asciiLowercased(*parts.scheme) != "corvelane") return std::nullopt;
    const auto components = pathComponents(parts.path);
    // Once there is a host, it decides: an unknown one gives nothing even if the path is "/today".
    if (parts.host) {
        const std::string host = URLText::asciiLowercased(*parts.host);
        if (host == "today") return CorvelaneDeepLink{Kind::today, {}};
        if (host == "compose") return CorvelaneDeepLink{Kind::compose, {}};
        if (host == "notes") return CorvelaneDeepLink{Kind::notes, {}};
        // The path keeps its case here, so "/voice/" is taken and "/Voice" is not, the reverse of
        // the route's reading.
        if (host == "capture" && components == std::vector<std::string>{"voice"}) return voiceCapture(parts.query);
        return std::nullopt;
    }
    // Links without a host, such as "corvelane:/today", are told apart by their exact components.
    if (components == std::vector<std::string>{"today"}) return CorvelaneDeepLink{Kind::today, {}};
    if (components == std::vector<std::string>{"compose"}) return CorvelaneDeepLink{Kind::compose, {}};
    if (components == std::vector<std::string>{"notes"}) return CorvelaneDeepLink{Kind::notes, {}};
    if (components == std::vector<std::string>{"capture", "voice"}) return voiceCapture(parts.query);
    return std::nullopt;
}

}  // namespace corvelane
