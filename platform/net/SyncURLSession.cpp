/*
 * Holds the parts of the session interface that need no network: header lookup, the text of errors
 * and limits, and a fallback for background exchanges. An error's text is put together once, in
 * its constructor, so what() can hand out a pointer that lasts as long as the error does.
 */
#include "platform/net/SyncURLSession.h"

#include "base/ErrorText.h"


namespace corvelane::platform {

namespace {

// Folds A to Z only, whatever the locale; bytes above 127 pass unchanged.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringASCIICase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

const char* nameOf(URLSessionError::Case errorCase) {
  switch (errorCase) {
    case URLSessionError::Case::timedOut: return "timedOut";
    case URLSessionError::Case::cannotConnect: return "cannotConnect";
    case URLSessionError::Case::connectionLost: return "connectionLost";
    case URLSessionError::Case::badURL: return "badURL";
    case URLSessionError::Case::tls: return "tls";
    case URLSessionError::Case::dataLengthExceedsMaximum: return "dataLengthExceedsMaximum";
    case URLSessionError::Case::other: return "other";
  }
  return "other";
}

}  // namespace

const std::string* HTTPResponse::header(const std::string& name) const {
  for (const auto& entry : headers) {
    if (equalsIgnoringASCIICase(entry.name, name)) return &entry.value;
  }
  return nullptr;
}

// Members initialise in the order the class declares them, so text_ must stay declared after case_
// and detail_, which it reads.
URLSessionError::URLSessionError(Case errorCase, std::string detail)
    : case_(errorCase), detail_(std::move(detail)), text_(describeCase(nameOf(case_), detail_)) {}

std::string URLSessionError::caseName() const { return nameOf(case_); }

std::string byteCountText(std::size_t bytes) {
  // Units are used for exact multiples only: 65536 gives "64 KiB", but 1536 stays "1536 bytes".
  // Without the test for zero, 0 would read "0 MiB".
  if (bytes > 0 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  if (bytes > 0 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " bytes";
}

URLSessionError bodyTooLargeError(std::size_t limit) {
  return URLSessionError(URLSessionError::Case::dataLengthExceedsMaximum,
                         "The answer is larger than " + byteCountText(limit) + ".");
}

// Calls done on the caller's own thread, before start returns.
void SyncURLSession::start(const HTTPRequest&, Completion done) {
  done({}, std::make_exception_ptr(
               URLSessionError(URLSessionError::Case::other, "This session cannot run an exchange in the background")));
}

}  // namespace corvelane::platform
