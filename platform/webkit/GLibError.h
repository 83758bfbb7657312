// A failure reported by a GLib-based library (GTK, WebKitGTK, poppler) as a
// GError: its domain, code and message, copied so the error outlives the
// GError. The text form is one line:
//   Error Domain=<domain> Code=<n> "<message>" UserInfo={NSLocalizedDescription=<message>}
// Plain value; any thread.
#pragma once

#include <stdexcept>
#include <string>

typedef struct _GError GError;

namespace corvelane::platform {

class GLibError : public std::runtime_error {
public:
    GLibError(std::string domain, int code, std::string message);
    // Copies `error` (which stays owned by the caller).
    explicit GLibError(const GError* error);

    const std::string& domain() const { return domain_; }
    int code() const { return code_; }
    const std::string& message() const { return message_; }
    std::string describe() const { return what(); }

    bool operator==(const GLibError& other) const {
        return domain_ == other.domain_ && code_ == other.code_ && message_ == other.message_;
    }

private:
    std::string domain_;
    int code_;
    std::string message_;
};

}  // namespace corvelane::platform
