#include "platform/net/CurlURLSession.h"

#include <curl/curl.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <strings.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace corvelane::platform {

namespace {

// At most this many idle handles (each with its open connections) are kept.
constexpr std::size_t kIdleHandles = 8;

// A capped body of unknown length that grows past this takes room for the
// whole cap at once (only the pages written take memory), so it never holds
// the cap and the buffer it grew out of together.
constexpr std::size_t kReserveCapAfter = 1024 * 1024;

// Hosts that never go through a proxy: the loopback range and its names.
constexpr const char* kNoProxy = "localhost,127.0.0.0/8,::1";

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw URLSessionError(URLSessionError::Case::other, "libcurl could not be initialised");
    }
  });
}

// Collected by the C callbacks; exceptions never cross libcurl's frames, so
// a failed append is remembered and reported once the transfer is back.
struct Transfer {
  const HTTPRequest* request = nullptr;
  CURL* easy = nullptr;
  HTTPResponse response;
  bool outOfMemory = false;
  // Ended on purpose by a callback: the response so far is the answer.
  bool stoppedEarly = false;
};

bool successful(long status) { return status >= 200 && status <= 299; }

// At the end of each header block: whether the exchange goes on to a body.
bool continueAfterHeaders(Transfer& transfer) {
  long status = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200) return true;  // an interim 1xx; the real one follows
  const HTTPRequest& request = *transfer.request;
  if (request.maxRedirects > 0 && status >= 300 && status <= 399 && transfer.response.header("Location")) {
    return true;  // libcurl follows it (and bounds the count)
  }
  if (request.bodyOnlyOnSuccess && !successful(status)) return false;
  if (request.maxBodyBytes && !transfer.response.header("Content-Encoding")) {
    if (const std::string* length = transfer.response.header("Content-Length")) {
      try {
        const unsigned long long announced = std::stoull(*length);
        if (announced > *request.maxBodyBytes) {
          transfer.response.bodyTooLarge = true;
          return false;
        }
        transfer.response.body.reserve(static_cast<std::size_t>(announced));
      } catch (const std::exception&) {
        // An unreadable length is checked against the body as it comes.
      }
    }
  }
  return true;
}

size_t onBody(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  try {
    const auto& limit = transfer->request->maxBodyBytes;
    std::string& body = transfer->response.body;
    const std::size_t grown = body.size() + size * count;
    if (limit && grown > *limit) {
      transfer->response.bodyTooLarge = true;
      transfer->stoppedEarly = true;
      return 0;
    }
    if (limit && grown > body.capacity() && grown > kReserveCapAfter) body.reserve(*limit);
    body.append(data, size * count);
    return size * count;
  } catch (...) {
    transfer->outOfMemory = true;
    return 0;
  }
}

std::string trimmedSpaces(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

size_t onHeader(char* data, size_t size, size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const size_t length = size * count;
  try {
    std::string line(data, length);
    if (line == "\r\n" || line == "\n") {
      if (continueAfterHeaders(*transfer)) return length;
      transfer->stoppedEarly = true;
      return 0;
    }
    if (line.rfind("HTTP/", 0) == 0) {
      // A new status line (after a 100 Continue, say) starts the headers over.
      transfer->response.headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
      transfer->response.headers.push_back(
          {trimmedSpaces(line.substr(0, colon)), trimmedSpaces(line.substr(colon + 1))});
    }
    return length;
  } catch (...) {
    transfer->outOfMemory = true;
    return 0;
  }
}

URLSessionError::Case caseOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return URLSessionError::Case::timedOut;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return URLSessionError::Case::cannotConnect;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return URLSessionError::Case::connectionLost;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return URLSessionError::Case::badURL;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return URLSessionError::Case::tls;
    default:
      return URLSessionError::Case::other;
  }
}

// Owns a curl_slist for the length of one transfer.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  void add(const std::string& line) {
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr) throw std::bad_alloc();
    list = grown;
  }
};

// Everything one exchange needs between its set-up and its end; it must
// stay where it is while the transfer runs (libcurl holds its addresses).
struct Exchange {
  Transfer transfer;
  HeaderList headers;
  char errorText[CURL_ERROR_SIZE] = {0};
};

// Sets every option of one exchange on a clean handle.
void configure(CURL* easy, const HTTPRequest& request, Exchange& exchange) {
  exchange.transfer.request = &request;
  exchange.transfer.easy = easy;
  const bool sendsBody =
      request.method != "GET" && request.method != "HEAD" && (!request.body.empty() || request.method == "POST");
  bool namesContentType = false;
  for (const auto& header : request.headers) {
    exchange.headers.add(header.name + ": " + header.value);
    namesContentType = namesContentType || strcasecmp(header.name.c_str(), "Content-Type") == 0;
  }
  // libcurl would otherwise wait for a 100 Continue before larger bodies.
  exchange.headers.add("Expect:");
  // libcurl labels a body it sends a form unless told a type; a request that
  // names none (a POST without a body) sends none.
  if (sendsBody && !namesContentType) exchange.headers.add("Content-Type:");

  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  if (request.maxRedirects > 0) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  } else {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  }
  if (request.lowSpeedBytesPerSecond > 0 && request.lowSpeedTime.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.lowSpeedTime.count()));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.lowSpeedTime.count()));
  }
  if (request.maxBodyBytes) curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_NOPROXY, kNoProxy);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, exchange.errorText);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, exchange.headers.list);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange.transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange.transfer);

  if (request.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (sendsBody) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
  }
}

// The response of a finished transfer; throws URLSessionError (or
// std::bad_alloc when a callback ran out of memory).
HTTPResponse finish(CURL* easy, CURLcode code, Exchange& exchange) {
  // Nothing of the exchange may outlive it inside a handle kept for reuse.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  Transfer& transfer = exchange.transfer;
  if (transfer.outOfMemory) throw std::bad_alloc();
  if (code != CURLE_OK && !(transfer.stoppedEarly && code == CURLE_WRITE_ERROR)) {
    std::string detail =
        exchange.errorText[0] != '\0' ? std::string(exchange.errorText) : std::string(curl_easy_strerror(code));
    throw URLSessionError(caseOf(code), detail);
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  transfer.response.status = status;
  return std::move(transfer.response);
}

}  // namespace

struct CurlURLSession::Handle {
  CURL* easy = nullptr;
  Handle() : easy(curl_easy_init()) {
    if (easy == nullptr) throw URLSessionError(URLSessionError::Case::other, "libcurl could not make a handle");
  }
  ~Handle() { curl_easy_cleanup(easy); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

// The exchanges started with `start`: one thread of the session's own
// drives a curl multi handle with every one of them, and is joined when the
// session goes. Exchanges still running then end with an error.
struct CurlURLSession::Background {
  struct Running {
    Running(HTTPRequest request, Completion done) : request(std::move(request)), done(std::move(done)) {}
    HTTPRequest request;
    Completion done;
    Exchange exchange;
    Handle handle;
  };

  Background() : multi(curl_multi_init()) {
    if (multi == nullptr) throw URLSessionError(URLSessionError::Case::other, "libcurl could not make a multi handle");
    worker = std::thread([this] { run(); });
  }

  ~Background() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi);
    worker.join();
    const URLSessionError closed(URLSessionError::Case::other, "The session was closed before the exchange ended");
    for (auto& [easy, exchange] : running) {
      curl_multi_remove_handle(multi, easy);
      answer(*exchange, {}, std::make_exception_ptr(closed));
    }
    for (auto& exchange : incoming) answer(*exchange, {}, std::make_exception_ptr(closed));
    curl_multi_cleanup(multi);
  }

  void add(std::unique_ptr<Running> exchange) {
    {
      std::lock_guard lock(mutex);
      incoming.push_back(std::move(exchange));
    }
    curl_multi_wakeup(multi);
  }

  static void answer(Running& exchange, HTTPResponse response, std::exception_ptr failure) noexcept {
    try {
      exchange.done(std::move(response), std::move(failure));
    } catch (...) {
      // A completion that throws has no one to tell; the thread goes on.
    }
  }

  // The worker: takes new exchanges in, drives the transfers, answers the
  // finished ones, and sleeps in poll until a socket or `add` wakes it.
  void run() {
    for (;;) {
      std::vector<std::unique_ptr<Running>> added;
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        added.swap(incoming);
      }
      for (auto& exchange : added) {
        CURL* easy = exchange->handle.easy;
        bool configured = true;
        try {
          configure(easy, exchange->request, exchange->exchange);
        } catch (...) {
          configured = false;
        }
        if (!configured || curl_multi_add_handle(multi, easy) != CURLM_OK) {
          answer(*exchange, {}, std::make_exception_ptr(URLSessionError(URLSessionError::Case::other,
                                                                        "libcurl could not start the exchange")));
          continue;
        }
        running.emplace(easy, std::move(exchange));
      }
      int active = 0;
      curl_multi_perform(multi, &active);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        auto found = running.find(easy);
        if (found == running.end()) continue;
        std::unique_ptr<Running> exchange = std::move(found->second);
        running.erase(found);
        curl_multi_remove_handle(multi, easy);
        HTTPResponse response;
        std::exception_ptr failure;
        try {
          response = finish(easy, code, exchange->exchange);
        } catch (...) {
          failure = std::current_exception();
        }
        answer(*exchange, std::move(response), std::move(failure));
      }
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }

  CURLM* multi;
  std::mutex mutex;
  std::vector<std::unique_ptr<Running>> incoming;  // guarded by mutex
  bool stopping = false;                           // guarded by mutex
  std::map<CURL*, std::unique_ptr<Running>> running;  // the worker's alone
  std::thread worker;
};

CurlURLSession::CurlURLSession() { globalInit(); }

CurlURLSession::~CurlURLSession() = default;

std::unique_ptr<CurlURLSession::Handle> CurlURLSession::takeHandle() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto handle = std::move(idle_.back());
      idle_.pop_back();
      return handle;
    }
  }
  return std::make_unique<Handle>();
}

void CurlURLSession::returnHandle(std::unique_ptr<Handle> handle) {
  std::lock_guard lock(mutex_);
  if (idle_.size() < kIdleHandles) idle_.push_back(std::move(handle));
}

HTTPResponse CurlURLSession::data(const HTTPRequest& request) {
  auto handle = takeHandle();
  CURL* easy = handle->easy;
  // Resetting keeps the handle's live connections and its DNS cache.
  curl_easy_reset(easy);
  Exchange exchange;
  configure(easy, request, exchange);
  const CURLcode code = curl_easy_perform(easy);
  HTTPResponse response = finish(easy, code, exchange);
  // A transfer cut short leaves its connection in an unknown state.
  if (!exchange.transfer.stoppedEarly) returnHandle(std::move(handle));
  return response;
}

void CurlURLSession::start(const HTTPRequest& request, Completion done) {
  auto exchange = std::make_unique<Background::Running>(request, std::move(done));
  {
    std::lock_guard lock(mutex_);
    if (!background_) background_ = std::make_unique<Background>();
  }
  background_->add(std::move(exchange));
}

}  // namespace corvelane::platform
