/*
 * Builds the push and pull requests, sends them through the session and turns the answers into
 * typed records or errors. Both calls take one path: endpointURL forms the address, exchange sends
 * the request and checks status and size, and decodedResponse parses the body and then compares
 * the protocol version. Because the status is judged before any parsing, a 500 with an HTML page
 * is reported as http and not as a malformed response.
 */
#include "core/syncclient/SyncV1Client.h"

#include "core/base/Text.h"
#include "core/base/JSONText.h"
#include "core/syncclient/SyncBaseURL.h"
#include "core/syncclient/SyncV1Error.h"

#include <algorithm>
#include <new>

namespace corvelane {

namespace {

// Decodes a 2xx body into `Record`; anything that is not the record is a
// malformed response, and a version other than ours is refused after that.
template <typename Record>
Record decodedResponse(const std::string& body) {
    Record record;
    try {
        record = decodeJSONText<Record>(body);
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the answer's form, so it passes through
        // unchanged. This handler must stay ahead of the std::exception one, which would match it
        // too.
        throw;
    } catch (const std::exception&) {
        throw SyncV1Error::malformedResponse();
    }
    if (record.protocolVersion != kSyncProtocolVersion) {
        throw SyncV1Error::unsupportedProtocol(record.protocolVersion);
    }
    return record;
}

}  // namespace

std::string percentEncodedQueryValue(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Taking bytes as unsigned keeps `c >> 4` within 0 to 15; a negative char would index outside
    // `hex`. The two bytes C3 A9 of "é" become %C3%A9, and a space becomes %20.
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0f];
        }
    }
    return out;
}

SyncV1Client::SyncV1Client(std::string_view baseURL, std::optional<std::string> token,
                           std::shared_ptr<platform::SyncURLSession> session, AnswerLimits limits)
    : session_(std::move(session)), limits_(limits) {
    auto normalised = normalisedSyncBaseURL(baseURL);
    if (!normalised) throw SyncV1Error::invalidBaseURL();
    baseURL_ = std::move(*normalised);
    if (token) token_ = trimmed(*token);
}

// Leading slashes are dropped first because callers differ: pushPath starts with one and pullPath
// does not, yet both must join the base in the same way.
std::string SyncV1Client::endpointURL(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string url = baseURL_;
    url += '/';
    url += path;
    return url;
}

// A null `body` means a request without one, which also leaves out Content-Type.
std::string SyncV1Client::exchange(const std::string& method, const std::string& url, const std::string* body,
                                   std::size_t maxAnswerBytes) const {
    platform::HTTPRequest request;
    request.method = method;
    request.url = url;
    request.timeout = timeout;
    request.maxBodyBytes = maxAnswerBytes;
    request.headers.push_back({"Accept", "application/json"});
    // A token of white space alone was trimmed to empty at construction, so it sends no header,
    // just like an absent one.
    if (token_ && !token_->empty()) request.headers.push_back({"Authorization", "Bearer " + *token_});
    if (body != nullptr) {
        request.headers.push_back({"Content-Type", "application/json"});
        request.body = *body;
    }
    platform::HTTPResponse response = session_->data(request);
    if (response.status < 100 || response.status > 999) throw SyncV1Error::malformedResponse();
    const bool successful = response.status >= 200 && response.status <= 299;
    if (response.bodyTooLarge) {
        // This error differs from malformedResponse, so a caller can tell an oversized page from a
        // broken one and ask for fewer changes.
        if (successful) throw platform::bodyTooLargeError(maxAnswerBytes);
        // The status still says what went wrong (a 429 still pauses).
        response.body.clear();
    }
    if (!successful) {
        // A body that is not valid UTF-8 is dropped whole, and the error then carries the status
        // with an empty text.
        throw SyncV1Error::http(response.status, isValidUTF8(response.body) ? response.body : std::string());
    }
    return std::move(response.body);
}

SyncV1PushResponse SyncV1Client::push(const SyncV1PushBatch& batch) const {
    const std::string body = encodeJSONText(batch);
    return decodedResponse<SyncV1PushResponse>(exchange("POST", endpointURL(pushPath), &body, limits_.pushAnswer));
}

SyncV1PullResponse SyncV1Client::pull(const std::string& workspaceId, const std::optional<std::string>& cursor,
                                      std::int64_t limit) const {
    std::string url = endpointURL(pullPath);
    url += "?workspace_id=" + percentEncodedQueryValue(workspaceId);
    url += "&limit=" + std::to_string(std::max<std::int64_t>(limit, 1));
    // An absent cursor leaves the parameter out, while a present but empty one is still sent as
    // "cursor=".
    if (cursor) url += "&cursor=" + percentEncodedQueryValue(*cursor);
    return decodedResponse<SyncV1PullResponse>(exchange("GET", url, nullptr, limits_.pullPage));
}

}  // namespace corvelane
