// The "fetch_url" channel: the page asks for the text behind an http(s)
// address (a calendar subscription, say). The address is checked, fetched
// with one GET, and the body returned as UTF-8 text (invalid bytes become
// U+FFFD) with status 200 for any 2xx.
//
// Limits: http and https only, for every redirect too, at most 10 of them;
// 30 s without progress, or under 1 KiB/s for 30 s, is a network failure;
// at most 20 MiB of decoded body, cut off while it arrives (an announced
// larger length without a content encoding fails at once); a status outside
// 2xx ends at the headers.
//
// `validateFetchURL` is pure; `fetchText` blocks on the network. The channel
// does not: it starts each fetch with the session's `start`, so any number
// are in flight at once on the session's one transfer thread (a curl multi
// handle in CurlURLSession, joined when the session goes), and each is
// answered from there. A session that cannot run exchanges in the
// background answers every fetch with a network failure.
#pragma once

#include "app/bridge/BridgeChannels.h"
#include "platform/net/SyncURLSession.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace corvelane {

inline constexpr std::size_t kFetchURLMaxBytes = 20 * 1024 * 1024;

// The trimmed address; throws FetchURLError::invalidURL.
std::string validateFetchURL(const std::string& text);

// Throws FetchURLError.
std::string fetchText(platform::SyncURLSession& session, const std::string& url,
                      std::chrono::seconds stallTimeout = std::chrono::seconds(30));

void addFetchURLChannel(TaskChannels& channels, std::shared_ptr<platform::SyncURLSession> session);

}  // namespace corvelane
