// The one network operation that the account, sync and agent clients use:
// a prepared HTTP request in, the status, headers and body out, or a typed
// transport error; and the same exchange started in the background, for
// callers that keep many in flight (the URL fetch channel). Implementations (libcurl in CurlURLSession, loopback fakes
// in tests) must be usable from any thread at once; `data` blocks the calling
// thread until the exchange ends, so callers keep it off the store's owner
// and off the main context. A response of any status is a response: only a
// failure to exchange bytes is an error.
#pragma once

#include "base/CorvelaneError.h"

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvelane::platform {

struct HTTPHeader {
  std::string name;
  std::string value;
  bool operator==(const HTTPHeader&) const = default;
};

struct HTTPRequest {
  std::string method = "GET";
  std::string url;                     // absolute, already percent-encoded
  std::vector<HTTPHeader> headers;     // sent in this order
  // Bytes; empty sends none. A body-carrying method (POST and the like)
  // without a "Content-Type" header goes without one.
  std::string body;
  std::chrono::milliseconds timeout{60'000};  // whole exchange; 0: no limit
  // Redirects followed, over http and https only; 0 returns a 3xx as the
  // response, so credentials never travel to another host by themselves.
  int maxRedirects = 0;
  // Fewer than this many bytes a second for `lowSpeedTime` (and a connection
  // not made within it) is timedOut; 0 sets no such rule.
  long lowSpeedBytesPerSecond = 0;
  std::chrono::seconds lowSpeedTime{0};
  // Content encodings are decoded and the decoded body may not grow past
  // this: the exchange ends early with HTTPResponse::bodyTooLarge. The body
  // held while it arrives never takes much more than this.
  std::optional<std::size_t> maxBodyBytes;
  // A status outside 200-299 ends the exchange after its headers (no body).
  bool bodyOnlyOnSuccess = false;
};

struct HTTPResponse {
  long status = 0;
  std::vector<HTTPHeader> headers;     // names as the peer sent them
  std::string body;                    // bytes, not necessarily UTF-8
  // The body (decoded, or as announced) passed maxBodyBytes; body is cut.
  bool bodyTooLarge = false;
  // First header of that name, compared without regard to ASCII case.
  const std::string* header(const std::string& name) const;
};

// Why an exchange failed before a whole response arrived.
class URLSessionError : public CorvelaneError {
 public:
  // dataLengthExceedsMaximum: the answer's body passed what the caller
  // takes (see bodyTooLargeError); the session itself reports that through
  // HTTPResponse::bodyTooLarge.
  enum class Case { timedOut, cannotConnect, connectionLost, badURL, tls, dataLengthExceedsMaximum, other };
  URLSessionError(Case errorCase, std::string detail);
  Case errorCase() const { return case_; }
  const std::string& detail() const { return detail_; }
  std::string caseName() const override;
  std::string describe() const override { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }
  bool operator==(const URLSessionError& other) const {
    return case_ == other.case_ && detail_ == other.detail_;
  }

 private:
  Case case_;
  std::string detail_;
  std::string text_;
};

// A byte count as texts name limits: "256 MiB", "64 KiB" or "1000 bytes".
std::string byteCountText(std::size_t bytes);

// The error with which a client ends an exchange whose answer passed the
// request's maxBodyBytes of `limit`; its detail names the limit.
URLSessionError bodyTooLargeError(std::size_t limit);

class SyncURLSession {
 public:
  // The end of an exchange started with `start`: the response, or the
  // failure (a URLSessionError) with an empty response.
  using Completion = std::function<void(HTTPResponse response, std::exception_ptr failure)>;

  virtual ~SyncURLSession() = default;
  // Sends `request` and waits for the whole response; throws URLSessionError.
  virtual HTTPResponse data(const HTTPRequest& request) = 0;
  // Starts the exchange and returns at once; `done` is called once, on a
  // thread the session owns, when it ends. A session that can only block
  // (the default) calls `done` at once with URLSessionError `other`.
  virtual void start(const HTTPRequest& request, Completion done);
};

}  // namespace corvelane::platform
