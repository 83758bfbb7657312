// Serves one custom URL scheme of a web context from a function: the
// function gets the request's URI and answers with a whole body, or refuses.
// The scheme is registered as secure and CORS-enabled, since module scripts
// load only from an origin that is both. A context takes a scheme once; a
// second binding of the same scheme on the same context is refused (WebKit
// would abort on it).
//
// Main thread only: WebKit calls the server there, and it must answer before
// it returns.
#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <optional>
#include <string>

namespace corvelane::platform {

struct URISchemeBody {
    std::string mimeType;
    // A charset parameter of the content type, e.g. "utf-8"; absent: none.
    std::optional<std::string> textEncodingName;
    std::string data;
};

// Absent: the request is refused with `refusalCode` in the scheme's error
// domain (see uriSchemeErrorQuark).
using URISchemeServer = std::function<std::optional<URISchemeBody>(const std::string& uri)>;

// The GLib error domain of refused requests.
GQuark uriSchemeErrorQuark();

// True when bound; false when the context already serves `scheme`.
bool bindURIScheme(WebKitWebContext* context, const std::string& scheme, URISchemeServer server, int refusalCode);

// The content type text a body is answered with.
std::string contentTypeOf(const URISchemeBody& body);

}  // namespace corvelane::platform
