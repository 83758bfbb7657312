#include "platform/webkit/GLibError.h"

#include <glib.h>

namespace corvelane::platform {
namespace {

std::string textForm(const std::string& domain, int code, const std::string& message) {
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + message +
           "\" UserInfo={NSLocalizedDescription=" + message + "}";
}

}  // namespace

GLibError::GLibError(std::string domain, int code, std::string message)
    : std::runtime_error(textForm(domain, code, message)),
      domain_(std::move(domain)),
      code_(code),
      message_(std::move(message)) {}

GLibError::GLibError(const GError* error)
    : GLibError(error ? g_quark_to_string(error->domain) : "unknown", error ? error->code : 0,
                error && error->message ? error->message : "unknown error") {}

}  // namespace corvelane::platform
