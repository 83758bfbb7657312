// The gateway's HTTP messages as plain data: how the bytes of one request
// are framed and parsed, which callers are refused before the gateway sees
// them, and how one answer is written. No sockets here: the listener hands
// in the bytes gathered so far and sends what comes back.
//
// Framing is decided afresh on every read from all bytes so far, so a
// request split across reads frames exactly like one sent whole. Bounds hold
// before anything is buffered without limit: a head is at most
// kMaxHeadBytes, a declared body at most kMaxBodyBytes (larger is answered
// 413 as soon as the head is in, the body unread).
//
// Pure functions; any thread.
#pragma once

#include "core/gateway/GatewayPayload.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

// One answer: a status and its JSON object.
struct HTTPAnswer {
    int status = 200;
    GatewayDocument body = GatewayDocument::object();
};

// A request that framed and parsed whole.
struct GatewayHTTPRequest {
    std::string method;
    std::string path;  // the target before its query
    std::map<std::string, std::string> headers;  // lower-cased names, trimmed values
    GatewayPayload payload = GatewayPayload::object();
    std::optional<std::string> header(const std::string& lowerName) const;
};

struct GatewayFrame {
    enum class Kind {
        readMore,       // not whole yet; read on
        request,        // `request` is whole
        answer,         // answer `answer` now and close
        closeUnanswered // the peer ended before its declared body; nothing helps
    };
    Kind kind = Kind::readMore;
    GatewayHTTPRequest request;
    HTTPAnswer answer;
};

namespace GatewayHTTP {

inline constexpr std::size_t kMaxHeadBytes = 16 * 1024;
inline constexpr std::size_t kMaxBodyBytes = 65536;
inline constexpr std::string_view kRoutePrefix = "/api/local-gateway/v0/";

// What to do with the bytes gathered so far; `peerEnded` when the peer has
// closed its side (or the read failed), so no more bytes will come.
GatewayFrame frame(std::string_view bytes, bool peerEnded);

// The refusal of a request that did not come from a local tool: a Host
// naming another authority than this loopback port (DNS rebinding), or any
// Origin (a web page). Absent when the request may go on.
std::optional<HTTPAnswer> refusal(const GatewayHTTPRequest& request, std::uint16_t port);

// The whole answer: status line with the reason "Corvelane", the JSON head
// fields, Connection: close, and the compact body.
std::string answerBytes(const HTTPAnswer& answer);

// An answer body of the framing kind: only "code" and "message".
HTTPAnswer plainError(int status, const std::string& code, const std::string& message);

// Whether a peer address (its text form) is this machine's loopback:
// exactly 127.0.0.1, ::1 or ::ffff:127.0.0.1.
bool isLoopbackAddress(std::string_view address);

// The integer of a Content-Length value after trimming: an optional sign
// and decimal digits; absent when it does not read. A value beyond 64 bits
// reads as the largest one, so it is refused as too large, never as 0.
std::optional<std::int64_t> declaredLength(std::string_view value);

}  // namespace GatewayHTTP
}  // namespace corvelane
