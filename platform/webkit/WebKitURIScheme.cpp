/*
 * Answers requests for a custom scheme by calling the bound server and wrapping its body in a
 * memory stream with a length and content type. No body, or an exception, ends the request with
 * the binding's refusal code instead. The context holds the Binding as user data and releases it
 * through dropBinding; a marker on the context records that a scheme is taken.
 */
#include "platform/webkit/WebKitURIScheme.h"

#include "platform/glib/GObjectOwner.h"

#include <memory>

namespace corvelane::platform {

namespace {

struct Binding {
    URISchemeServer server;
    int refusalCode;
};

void answerRequest(WebKitURISchemeRequest* request, gpointer data) {
    const auto* binding = static_cast<const Binding*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    std::optional<URISchemeBody> body;
    try {
        // A null URI leaves `body` empty, so the request is refused below without asking the
        // server.
        if (uri) body = binding->server(uri);
    } catch (...) {
        // A server that fails refuses, like one that answers nothing: the
        // request must be finished either way or the page waits forever.
        body.reset();
    }
    if (!body) {
        GError* error = g_error_new_literal(uriSchemeErrorQuark(), binding->refusalCode, "resource not available");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const gsize length = body->data.size();
    // g_bytes_new copies the data, because the stream can be read after this function has returned
    // and `body` is gone.
    GBytes* bytes = g_bytes_new(body->data.data(), length);
    GObjectOwner<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    // The stream holds its own reference to the bytes, so this one can go.
    g_bytes_unref(bytes);
    const GObjectOwner<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
    stream.reset();
    const std::string contentType = contentTypeOf(*body);
    webkit_uri_scheme_response_set_content_type(response.get(), contentType.c_str());
    // The same type as a header too, so the page's fetch() sees it.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", contentType.c_str());
    // The response takes ownership of `headers`, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void dropBinding(gpointer data) { delete static_cast<Binding*>(data); }

std::string markerKey(const std::string& scheme) { return "corvelane-uri-scheme:" + scheme; }

}  // namespace

GQuark uriSchemeErrorQuark() { return g_quark_from_static_string("corvelane-uri-scheme-error-quark"); }

// "text/html" with encoding "utf-8" gives "text/html; charset=utf-8"; without an encoding it stays
// "text/html".
std::string contentTypeOf(const URISchemeBody& body) {
    if (!body.textEncodingName) return body.mimeType;
    return body.mimeType + "; charset=" + *body.textEncodingName;
}

bool bindURIScheme(WebKitWebContext* context, const std::string& scheme, URISchemeServer server, int refusalCode) {
    const std::string key = markerKey(scheme);
    // The marker sits on the context, so the same scheme can still be bound on another one.
    // Returning here leaves the first binding in place and drops `server`.
    if (g_object_get_data(G_OBJECT(context), key.c_str())) return false;
    // Only non-null matters: the check above tests for presence, not for the value 1.
    g_object_set_data(G_OBJECT(context), key.c_str(), GINT_TO_POINTER(1));
    auto* binding = new Binding{std::move(server), refusalCode};
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), answerRequest, binding, dropBinding);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    return true;
}

}  // namespace corvelane::platform
