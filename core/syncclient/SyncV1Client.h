// The HTTP client of the account service's sync endpoints: one push of a
// batch of outbox rows, one pull of a page of remote changes. Every status
// and format failure becomes a SyncV1Error; a transport failure is the
// session's URLSessionError, passed on unchanged. The client keeps no state
// between calls and retries nothing.
//
// Invariants: `baseURL` obeys the rules of SyncBaseURL.h (construction
// throws invalidBaseURL otherwise, before anything is sent); the token is
// trimmed once and sent as "Authorization: Bearer <token>" only when it is
// not empty; the token appears in no error text. No answer is read past its
// cap (AnswerLimits): a successful answer over it ends the exchange at once
// with the session's dataLengthExceedsMaximum error, so memory stays bounded
// whatever the service sends; a failing one keeps its status and loses its
// body.
//
// Threads: immutable after construction; any thread may call at once. Each
// call blocks its caller for the exchange, so the store's owner never calls
// it (the coordinator calls it off the store's thread).
#pragma once

#include "core/sync/SyncV1Pull.h"
#include "core/sync/SyncV1Push.h"
#include "platform/net/SyncURLSession.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

// The largest answers the sync client reads, in bytes.
struct SyncAnswerLimits {
    std::size_t pushAnswer = std::size_t{16} * 1024 * 1024;
    std::size_t pullPage = std::size_t{256} * 1024 * 1024;
};

class SyncV1Client {
public:
    static constexpr const char* pushPath = "/api/v1/sync/push";
    static constexpr const char* pullPath = "api/v1/sync/pull";
    // A pull asks for this many changes unless told fewer (the coordinator
    // asks for fewer when a page passes its cap).
    static constexpr std::int64_t defaultPullLimit = 500;
    static constexpr std::chrono::milliseconds timeout{60'000};

    using AnswerLimits = SyncAnswerLimits;

    // Throws SyncV1Error::invalidBaseURL.
    SyncV1Client(std::string_view baseURL, std::optional<std::string> token,
                 std::shared_ptr<platform::SyncURLSession> session, AnswerLimits limits = {});

    const std::string& baseURL() const { return baseURL_; }
    const AnswerLimits& answerLimits() const { return limits_; }

    // POST of the batch to the push endpoint.
    SyncV1PushResponse push(const SyncV1PushBatch& batch) const;
    // GET of the page after `cursor` ("workspace_id", "limit", then "cursor"
    // when given, in that order, each value percent-encoded); a limit below 1
    // asks for 1.
    SyncV1PullResponse pull(const std::string& workspaceId, const std::optional<std::string>& cursor,
                            std::int64_t limit = defaultPullLimit) const;

    // The URL of `path` under the base URL, with exactly one "/" between them.
    std::string endpointURL(std::string_view path) const;

private:
    // Sends the request and returns the checked body of a 2xx answer of at
    // most `maxAnswerBytes`.
    std::string exchange(const std::string& method, const std::string& url, const std::string* body,
                         std::size_t maxAnswerBytes) const;

    std::string baseURL_;
    std::optional<std::string> token_;
    std::shared_ptr<platform::SyncURLSession> session_;
    AnswerLimits limits_;
};

// The bytes of `text` percent-encoded for a URL query value: everything but
// letters, digits and "-._~" is encoded, "+", "&", "=" and spaces included.
std::string percentEncodedQueryValue(std::string_view text);

}  // namespace corvelane
