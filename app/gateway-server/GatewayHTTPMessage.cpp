/*
 * Turns the bytes gathered from one connection into a decision: read on, close, answer an error,
 * or hand over a whole request. frame() finds the end of the head, splits the request line and
 * headers, holds the body against its declared length and parses it as JSON, returning at the
 * first step that settles the outcome. refusal() then judges the headers of a parsed request, and
 * answerBytes() writes an answer out. Nothing is kept between calls, so frame() needs the bytes
 * from the start of the request each time.
 */
#include "app/gateway-server/GatewayHTTPMessage.h"

#include "base/Utf8.h"
#include "platform/BoundedJSON.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

namespace corvelane {

// The lookup is exact and frame() stores names in lower case, so a name passed with capitals is
// never found.
std::optional<std::string> GatewayHTTPRequest::header(const std::string& lowerName) const {
    auto found = headers.find(lowerName);
    if (found == headers.end()) return std::nullopt;
    return found->second;
}

namespace GatewayHTTP {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

bool isBlank(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// Trims blanks (tab and the Unicode space separators, never line breaks).
std::string_view trimBlanks(std::string_view text) {
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(data, next, length, c);
        // A negative c marks bytes that are not valid UTF-8; trimming stops there and keeps them.
        if (c < 0 || !isBlank(c)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        // Steps back by a whole code point, so a separator of several bytes is removed entire or
        // not at all.
        U8_PREV(data, start, previous, c);
        if (c < 0 || !isBlank(c)) break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// Returns at least one piece, which is why frame() may take lines.front() unchecked. Empty pieces
// are kept: two spaces between words give an empty piece. The separator must not be empty, or the
// loop would never advance.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(from));
            return pieces;
        }
        pieces.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
}

std::string lowerASCII(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

GatewayFrame answerFrame(HTTPAnswer answer) {
    GatewayFrame frame;
    frame.kind = GatewayFrame::Kind::answer;
    frame.answer = std::move(answer);
    return frame;
}

HTTPAnswer bodyTooLarge() {
    HTTPAnswer answer;
    answer.status = 413;
    answer.body = GatewayDocument{{"ok", false},
                                  {"code", "payload_too_large"},
                                  {"message", "Request body exceeds 65536 bytes."}};
    return answer;
}

// The target's path: the text before the first "?" that has text before
// it; a target of question marks only is "/".
std::string pathOf(std::string_view target) {
    // Leading question marks stay in the path: "/a?x=1" gives "/a", and "?a?b" gives "?a".
    const std::size_t lead = target.find_first_not_of('?');
    if (lead == std::string_view::npos) return "/";
    const std::size_t query = target.find('?', lead);
    return std::string(target.substr(0, query));
}

}  // namespace

std::optional<std::int64_t> declaredLength(std::string_view value) {
    std::string_view text = value;
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. After 922337203685477580 a
        // 7 still fits and gives the largest value; an 8 does not.
        if (number > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            // Too many digits to hold: far over every limit, never "no length".
            return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
        }
        number = number * 10 + digit;
    }
    return negative ? -number : number;
}

HTTPAnswer plainError(int status, const std::string& code, const std::string& message) {
    HTTPAnswer answer;
    answer.status = status;
    answer.body = GatewayDocument{{"code", code}, {"message", message}};
    return answer;
}

GatewayFrame frame(std::string_view bytes, bool peerEnded) {
    const std::size_t headEnd = bytes.find(kHeadEnd);
    // The limit includes the four bytes of the blank line: an end found at 16380 passes, one at
    // 16381 is refused.
    if (headEnd == std::string_view::npos || headEnd + kHeadEnd.size() > kMaxHeadBytes) {
        // With 16384 bytes in and no end among them, an end could only come past the limit, so
        // waiting is pointless.
        if (headEnd != std::string_view::npos || bytes.size() >= kMaxHeadBytes) {
            return answerFrame(plainError(431, "invalid_request", "Request head too large."));
        }
        if (peerEnded) return answerFrame(plainError(400, "invalid_request", "Malformed HTTP request."));
        return GatewayFrame{};
    }
    const std::string_view head = bytes.substr(0, headEnd);
    const std::string_view body = bytes.substr(headEnd + kHeadEnd.size());
    if (!isValidUTF8(head)) return answerFrame(plainError(400, "invalid_request", "Malformed HTTP request."));

    const std::vector<std::string_view> lines = split(head, "\r\n");
    std::vector<std::string_view> words;
    // Empty words are dropped, so repeated spaces count as one. Only the method and the target are
    // used; the protocol version is not looked at.
    for (std::string_view word : split(lines.front(), " ")) {
        if (!word.empty()) words.push_back(word);
    }
    if (words.size() < 2) return answerFrame(plainError(400, "invalid_request", "Malformed request line."));

    GatewayHTTPRequest request;
    request.method = std::string(words[0]);
    request.path = pathOf(words[1]);
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const std::string_view line = lines[index];
        const std::size_t nameStart = line.find_first_not_of(':');
        if (nameStart == std::string_view::npos) continue;
        const std::size_t colon = line.find(':', nameStart);
        if (colon == std::string_view::npos || colon + 1 == line.size()) continue;
        // Leading colons are passed over when looking for the separator but
        // stay part of the name.
        std::string name = lowerASCII(line.substr(0, colon));
        std::string value(trimBlanks(line.substr(colon + 1)));
        // Two copies of one header could mean two things to two readers
        // (two lengths, two tokens); refuse rather than pick one.
        if (!request.headers.emplace(std::move(name), std::move(value)).second) {
            return answerFrame(plainError(400, "invalid_request", "Duplicate header."));
        }
    }

    std::int64_t declared = 0;
    // No length counts as 0, so a request without a body is whole as soon as its head is in.
    if (auto length = request.header("content-length")) declared = declaredLength(*length).value_or(0);
    if (declared > static_cast<std::int64_t>(kMaxBodyBytes)) return answerFrame(bodyTooLarge());
    // Compared as signed numbers because declared can be negative; converted to unsigned, -1 would
    // become a huge length.
    if (static_cast<std::int64_t>(body.size()) < declared) {
        GatewayFrame frame;
        frame.kind = peerEnded ? GatewayFrame::Kind::closeUnanswered : GatewayFrame::Kind::readMore;
        return frame;
    }
    // Tested only once the declared bytes are in, because a character split between two reads
    // would look invalid.
    if (!isValidUTF8(body)) return answerFrame(plainError(400, "invalid_request", "Malformed HTTP request."));
    // More can arrive than was declared, say 70000 bytes after a length of 10, so the actual size
    // is held to the limit too.
    if (body.size() > kMaxBodyBytes) return answerFrame(bodyTooLarge());

    auto parsed = readBoundedJSON(body);
    if (parsed.deepPath) {
        return answerFrame(plainError(400, "invalid_request",
                                      "The request body nests deeper than " + std::to_string(kMaxJSONNesting) +
                                          " levels."));
    }
    // A body that does not parse, or is no JSON object, is not an error here: the payload stays an
    // empty object and the request goes on.
    if (parsed.ok() && parsed.value.is_object()) request.payload = std::move(parsed.value);

    GatewayFrame frame;
    frame.kind = GatewayFrame::Kind::request;
    frame.request = std::move(request);
    return frame;
}

// Origin is tested first, whatever its value. Host is compared without regard to case but with the
// port: for port 8080 "LocalHost:8080" passes and "localhost" is refused.
std::optional<HTTPAnswer> refusal(const GatewayHTTPRequest& request, std::uint16_t port) {
    if (request.header("origin")) {
        return plainError(403, "forbidden_origin", "Requests from web pages are refused.");
    }
    if (auto host = request.header("host")) {
        const std::string given = lowerASCII(*host);
        const std::string suffix = ":" + std::to_string(port);
        const bool known = given == "127.0.0.1" + suffix || given == "localhost" + suffix || given == "[::1]" + suffix;
        if (!known) return plainError(403, "forbidden_host", "Unknown Host header.");
    }
    return std::nullopt;
}

std::string answerBytes(const HTTPAnswer& answer) {
    std::string body;
    try {
        // Written before the head because Content-Length counts its bytes. If dump() throws, as it
        // does on text that is not UTF-8, the status is kept and the length becomes 2.
        body = answer.body.dump();
    } catch (...) {
        body = "{}";  // a text the writer cannot encode
    }
    std::string bytes = "HTTP/1.1 " + std::to_string(answer.status) +
                        " Corvelane\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    bytes += body;
    return bytes;
}

bool isLoopbackAddress(std::string_view address) {
    // The last form is how an IPv4 loopback peer appears on an IPv6 socket.
    return address == "127.0.0.1" || address == "::1" || address == "::ffff:127.0.0.1";
}

}  // namespace GatewayHTTP
}  // namespace corvelane
