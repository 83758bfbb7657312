/*
 * Copies a GError's parts into strings and composes the one-line text from them once, at
 * construction.
 */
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
    : domain_(std::move(domain)), code_(code), message_(std::move(message)), text_(textForm(domain_, code_, message_)) {}

// A null error becomes domain "unknown", code 0 and "unknown error"; one with a null message keeps
// its domain and code.
GLibError::GLibError(const GError* error)
    : GLibError(error ? g_quark_to_string(error->domain) : "unknown", error ? error->code : 0,
                error && error->message ? error->message : "unknown error") {}

}  // namespace corvelane::platform
