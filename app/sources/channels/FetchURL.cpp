/*
 * Checks an address, fetches it and turns the outcome into text or a FetchURLError. The blocking
 * call and the channel build the same request and judge the response with the same function, so
 * their limits and errors agree. Only the channel validates the address itself; a caller of the
 * blocking call does that beforehand.
 */
#include "app/sources/channels/FetchURL.h"

#include "app/bridge/PayloadReaders.h"
#include "app/sources/channels/FetchURLError.h"
#include "core/base/Text.h"

#include <curl/curl.h>

#include <algorithm>

namespace corvelane {
namespace {

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Lets libcurl's own parser decide. An address it cannot parse, or a failed allocation, counts as
// having no host. The host text belongs to the caller, so it is looked at first and then released
// with curl_free.
bool hasHost(const std::string& text) {
    std::unique_ptr<CURLU, UrlFree> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
    char* host = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr) return false;
    const bool present = *host != '\0';
    curl_free(host);
    return present;
}

}  // namespace

std::string validateFetchURL(const std::string& text) {
    // Trimming comes first, so blanks around the address are forgiven and inner ones refused. The
    // test below compares unsigned bytes, which lets UTF-8 bytes from 0x80 up pass.
    const std::string address = trimmed(text);
    // Blanks or control characters inside could smuggle a second line.
    if (std::any_of(address.begin(), address.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) {
        throw FetchURLError::invalidURL();
    }
    // The lowered copy serves the scheme test alone; the address is returned in its own case,
    // because paths can be case-sensitive. Both have the same length, so an offset found in one
    // fits the other.
    std::string lower = address;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) throw FetchURLError::invalidURL();
    // libcurl would read "http:///x" as host "x"; an address names its host
    // right after the scheme.
    const std::size_t authority = lower.find("://") + 3;
    if (authority >= address.size() || address[authority] == '/' || !hasHost(address)) {
        throw FetchURLError::invalidURL();
    }
    return address;
}

namespace {

platform::HTTPRequest fetchRequest(const std::string& url, std::chrono::seconds stallTimeout) {
    platform::HTTPRequest request;
    request.method = "GET";
    request.url = url;
    request.timeout = std::chrono::milliseconds(0);
    request.maxRedirects = 10;
    // With no total timeout, this pair ends a slow fetch: a long download that keeps above 1024
    // bytes a second may finish.
    request.lowSpeedBytesPerSecond = 1024;
    request.lowSpeedTime = stallTimeout;
    request.maxBodyBytes = kFetchURLMaxBytes;
    request.bodyOnlyOnSuccess = true;
    return request;
}

// The text of a finished exchange; throws FetchURLError.
std::string fetchedText(const platform::HTTPResponse& response) {
    // The status is judged before the size, so a refused request reports its status whatever its
    // body. The limit applies to the received bytes; repairing can lengthen the text, since U+FFFD
    // takes three bytes.
    if (response.status < 200 || response.status > 299) throw FetchURLError::httpStatus(response.status);
    if (response.bodyTooLarge || response.body.size() > kFetchURLMaxBytes) throw FetchURLError::payloadTooLarge();
    return repairUTF8(response.body);
}

}  // namespace

std::string fetchText(platform::SyncURLSession& session, const std::string& url, std::chrono::seconds stallTimeout) {
    platform::HTTPResponse response;
    try {
        response = session.data(fetchRequest(url, stallTimeout));
    } catch (const platform::URLSessionError& error) {
        throw FetchURLError::network(error.what());
    }
    return fetchedText(response);
}

void addFetchURLChannel(TaskChannels& channels, std::shared_ptr<platform::SyncURLSession> session) {
    channels.add("fetch_url", [session](ReactNativeBridge&, const nlohmann::json& payload,
                                        const std::shared_ptr<BridgeWebView>&, TaskReply reply) {
        // A bad address throws out of the handler here, before any request is started.
        const std::string url = validateFetchURL(BridgePayload::string(BridgePayload::inputPayload(payload), "url"));
        // Every fetch is started on the session's one transfer thread and
        // answered from there; none waits for another. The completion holds
        // the reply alone, never the session.
        session->start(fetchRequest(url, std::chrono::seconds(30)),
                       [reply](platform::HTTPResponse response, std::exception_ptr failure) {
                           try {
                               // Rethrowing brings a transport failure and a FetchURLError from
                               // fetchedText into the same handlers: the first is wrapped as a
                               // network error, the second is passed on as it is.
                               if (failure) std::rethrow_exception(failure);
                               reply.succeed(nlohmann::json{{"status", 200}, {"body", fetchedText(response)}});
                           } catch (const platform::URLSessionError& error) {
                               reply.fail(std::make_exception_ptr(FetchURLError::network(error.what())));
                           } catch (...) {
                               reply.fail(std::current_exception());
                           }
                       });
    });
}

}  // namespace corvelane
