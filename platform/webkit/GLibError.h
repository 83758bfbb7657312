// A failure reported by a GLib-based library (GTK, WebKitGTK, poppler) as a
// GError: its domain, code and message, copied so the error outlives the
// GError. The text form is one line:
//   Error Domain=<domain> Code=<n> "<message>" UserInfo={NSLocalizedDescription=<message>}
// Plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <string>

typedef struct _GError GError;

namespace corvelane::platform {

class GLibError : public CorvelaneError {
public:
    GLibError(std::string domain, int code, std::string message);
    // Copies `error` (which stays owned by the caller).
    explicit GLibError(const GError* error);

    const std::string& domain() const { return domain_; }
    int code() const { return code_; }
    const std::string& message() const { return message_; }
    // The GError's domain (e.g. "g-io-error-quark"): the kind of failure.
    std::string caseName() const override { return domain_; }
    std::string describe() const override { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const GLibError& other) const {
        return domain_ == other.domain_ && code_ == other.code_ && message_ == other.message_;
    }

private:
    std::string domain_;
    int code_;
    std::string message_;
    std::string text_;
};

}  // namespace corvelane::platform
