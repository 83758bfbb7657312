/*
 * Ties one shared closed flag to a WebKit view and runs scripts in that view. The first handle
 * made for a view allocates the flag, stores it as object data on the view and connects three
 * signals; later handles find it there and copy the shared pointer. The signal handlers reach the
 * flag through the view and not through a handle, so handles may come and go without any being
 * disconnected.
 */
#include "platform/webkit/WebKitViewHandle.h"

namespace corvelane::platform {

namespace {

constexpr const char* kClosedKey = "corvelane-view-closed";
constexpr const char* kScriptSourceURI = "corvelane://native/host.js";

void markClosed(gpointer view) {
    auto* closed = static_cast<std::shared_ptr<bool>*>(g_object_get_data(G_OBJECT(view), kClosedKey));
    if (closed) **closed = true;
}

void onClose(WebKitWebView* view, gpointer) { markClosed(view); }
void onTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) { markClosed(view); }
void onDestroy(GtkWidget* view, gpointer) { markClosed(view); }

// Destroy notify of the object data. It frees the heap-held shared pointer; the bool itself lives
// on while another copy still counts it.
void dropState(gpointer data) {
    auto* closed = static_cast<std::shared_ptr<bool>*>(data);
    // The view is being finalised: handles outliving it cannot exist (they
    // hold it), but say so for the record.
    **closed = true;
    delete closed;
}

std::shared_ptr<bool> stateOf(WebKitWebView* view) {
    if (auto* existing = static_cast<std::shared_ptr<bool>*>(g_object_get_data(G_OBJECT(view), kClosedKey))) {
        return *existing;
    }
    // Object data holds one raw pointer, so the shared pointer itself goes on the heap, and
    // dropState is the matching delete.
    auto* state = new std::shared_ptr<bool>(std::make_shared<bool>(false));
    g_object_set_data_full(G_OBJECT(view), kClosedKey, state, dropState);
    g_signal_connect(view, "close", G_CALLBACK(onClose), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(onTerminated), nullptr);
    g_signal_connect(view, "destroy", G_CALLBACK(onDestroy), nullptr);
    return *state;
}

struct JSONEvaluation {
    std::function<void(std::optional<std::string>)> done;
};

void finishJSONEvaluation(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<JSONEvaluation> evaluation(static_cast<JSONEvaluation*>(data));
    GError* error = nullptr;
    GObjectOwner<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
    std::optional<std::string> json;
    // The text stays absent on failure and for undefined. A JavaScript null is a defined value, so
    // it arrives as the text "null".
    if (error) {
        g_error_free(error);
    } else if (value) {
        if (!jsc_value_is_undefined(value.get())) {
            char* text = jsc_value_to_json(value.get(), 0);
            if (text) {
                json = std::string(text);
                g_free(text);
            }
        }
        value.reset();
    }
    evaluation->done(std::move(json));
}

}  // namespace

WebKitViewHandle::WebKitViewHandle(WebKitWebView* view)
    : view_(GObjectOwner<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref(view)))), closed_(stateOf(view)) {}

std::string WebKitViewHandle::uri() const {
    const char* uri = webkit_web_view_get_uri(view_.get());
    return uri ? uri : "";
}

void WebKitViewHandle::evaluate(const std::string& script) const {
    webkit_web_view_evaluate_javascript(view_.get(), script.data(), static_cast<gssize>(script.size()), nullptr,
                                        kScriptSourceURI, nullptr, nullptr, nullptr);
}

void WebKitViewHandle::evaluateForJSON(const std::string& script,
                                       std::function<void(std::optional<std::string>)> done) const {
    // Crosses the C callback as a raw pointer; finishJSONEvaluation takes ownership back and frees
    // it after calling `done`.
    auto* evaluation = new JSONEvaluation{std::move(done)};
    webkit_web_view_evaluate_javascript(view_.get(), script.data(), static_cast<gssize>(script.size()), nullptr,
                                        kScriptSourceURI, nullptr, finishJSONEvaluation, evaluation);
}

}  // namespace corvelane::platform
