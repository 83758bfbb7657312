// The HTTP client of the account service's sync endpoints: one push of a
// batch of outbox rows, one pull of a page of remote changes. Every status
// and format failure becomes a SyncV1Error; a transport failure is the
// session's URLSessionError, passed on unchanged. The client keeps no state
// between calls and retries nothing.
//
// Invariants: `baseURL` obeys the rules of SyncBaseURL.h (construction
// throws invalidBaseURL otherwise, before anything is sent); the token is
// trimmed once and sent as "Authorization: Bearer <token>" only when it is
// not empty; the token appears in no error text.
//
// Threads: immutable after construction; any thread may call at once. Each
// call blocks its caller for the exchange, so the store's owner never calls
// it (the coordinator calls it off the store's thread).
#pragma once

#include "core/sync/SyncV1Pull.h"
#include "core/sync/SyncV1Push.h"
#include "platform/net/SyncURLSession.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvelane {

class SyncV1Client {
public:
    static constexpr const char* pushPath = "/api/v1/sync/push";
    static constexpr const char* pullPath = "api/v1/sync/pull";
    // Every pull asks for this many changes; the page cap of the coordinator
    // only bounds how many pulls a run makes.
    static constexpr const char* pullLimit = "500";
    static constexpr std::chrono::milliseconds timeout{60'000};

    // Throws SyncV1Error::invalidBaseURL.
    SyncV1Client(std::string_view baseURL, std::optional<std::string> token,
                 std::shared_ptr<platform::SyncURLSession> session);

    const std::string& baseURL() const { return baseURL_; }

    // POST of the batch to the push endpoint.
    SyncV1PushResponse push(const SyncV1PushBatch& batch) const;
    // GET of the page after `cursor` ("workspace_id", "limit", then "cursor"
    // when given, in that order, each value percent-encoded).
    SyncV1PullResponse pull(const std::string& workspaceId, const std::optional<std::string>& cursor) const;

    // The URL of `path` under the base URL, with exactly one "/" between them.
    std::string endpointURL(std::string_view path) const;

private:
    // Sends the request and returns the checked body of a 2xx answer.
    std::string exchange(const std::string& method, const std::string& url, const std::string* body) const;

    std::string baseURL_;
    std::optional<std::string> token_;
    std::shared_ptr<platform::SyncURLSession> session_;
};

// The bytes of `text` percent-encoded for a URL query value: everything but
// letters, digits and "-._~" is encoded, "+", "&", "=" and spaces included.
std::string percentEncodedQueryValue(std::string_view text);

}  // namespace corvelane
