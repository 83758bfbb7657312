/*
 * Connects a named handler's signal to a heap-allocated Receiver, which carries the callback and a
 * weak reference to the view. Each message is turned into JSON text and passed on; the signal's
 * closure frees the Receiver.
 */
#include "platform/webkit/WebKitScriptMessages.h"

#include "platform/glib/GObjectOwner.h"

#include <memory>

namespace corvelane::platform {

namespace {

struct Receiver {
    ScriptMessageReceiver receive;
    GWeakRef view;
};

void onMessage(WebKitUserContentManager*, JSCValue* message, gpointer data) {
    auto* receiver = static_cast<Receiver*>(data);
    std::string json;
    if (message && !jsc_value_is_undefined(message)) {
        char* text = jsc_value_to_json(message, 0);
        if (text) {
            json = text;
            g_free(text);
        }
    }
    // g_weak_ref_get returns a strong reference or null, so a view that still exists stays alive
    // through the callback.
    const GObjectOwner<WebKitWebView> view(static_cast<WebKitWebView*>(g_weak_ref_get(&receiver->view)));
    receiver->receive(json, view.get());
}

void dropReceiver(gpointer data, GClosure*) {
    auto* receiver = static_cast<Receiver*>(data);
    // GLib tracks the address of a weak reference, so it is cleared before its memory is freed.
    g_weak_ref_clear(&receiver->view);
    delete receiver;
}

}  // namespace

void receiveScriptMessages(WebKitUserContentManager* manager, WebKitWebView* view, const std::string& name,
                           ScriptMessageReceiver receiver) {
    auto* state = new Receiver{std::move(receiver), {}};
    g_weak_ref_init(&state->view, view);
    const std::string signal = "script-message-received::" + name;
    // Connected before the name is registered, so that no message arrives without a listener.
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(onMessage), state, dropReceiver, GConnectFlags(0));
    webkit_user_content_manager_register_script_message_handler(manager, name.c_str(), nullptr);
}

}  // namespace corvelane::platform
