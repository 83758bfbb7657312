// The SyncURLSession of the running program: HTTP/1.1 and HTTPS over libcurl.
//
// Invariants: TLS peers and host names are always verified; redirects are
// never followed (a 3xx comes back as a response), so a bearer token only
// ever reaches the host it was meant for; only http and https are spoken;
// loopback hosts bypass any proxy the environment names; no signal is used
// for time-outs, so any thread may call. Nothing here writes a request's
// headers or body anywhere, the token among them.
//
// Connections are kept alive: finished transfers leave their easy handle in
// a small pool, and the next request takes it with its open connections.
// libcurl's global set-up runs once per process, the first time a session is
// made, and is never torn down.
//
// `start` runs any number of exchanges at once on one thread of the
// session's own, which drives a curl multi handle; it is started by the
// first `start` and joined when the session is destroyed (exchanges still
// running then end with URLSessionError `other`). Completions run on that
// thread; one must not release the last reference to the session.
//
// Thread safety: `data` and `start` may be called from any number of
// threads at once; each exchange uses its own handle while it runs.
#pragma once

#include "platform/net/SyncURLSession.h"

#include <memory>
#include <mutex>
#include <vector>

namespace corvelane::platform {

class CurlURLSession final : public SyncURLSession {
 public:
  CurlURLSession();
  ~CurlURLSession() override;
  CurlURLSession(const CurlURLSession&) = delete;
  CurlURLSession& operator=(const CurlURLSession&) = delete;

  HTTPResponse data(const HTTPRequest& request) override;
  void start(const HTTPRequest& request, Completion done) override;

 private:
  struct Handle;
  struct Background;
  std::unique_ptr<Handle> takeHandle();
  void returnHandle(std::unique_ptr<Handle> handle);

  std::mutex mutex_;
  std::vector<std::unique_ptr<Handle>> idle_;  // guarded by mutex_
  // Made by the first `start` (under mutex_); destroyed, and its thread
  // joined, before anything else here.
  std::unique_ptr<Background> background_;
};

}  // namespace corvelane::platform
