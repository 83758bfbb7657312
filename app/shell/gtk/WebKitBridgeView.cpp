#include "app/shell/gtk/WebKitBridgeView.h"

namespace corvelane {

namespace {

constexpr const char* kAdapterKey = "corvelane-bridge-view";

void dropWeak(gpointer data) { delete static_cast<std::weak_ptr<WebKitBridgeView>*>(data); }

}  // namespace

std::shared_ptr<WebKitBridgeView> WebKitBridgeView::of(WebKitWebView* view) {
    // The view keeps only a weak reference to its adapter: the adapter holds
    // the view, and a strong reference back would keep both forever.
    auto* cached = static_cast<std::weak_ptr<WebKitBridgeView>*>(g_object_get_data(G_OBJECT(view), kAdapterKey));
    if (cached) {
        if (auto live = cached->lock()) return live;
    }
    auto adapter = std::make_shared<WebKitBridgeView>(view);
    g_object_set_data_full(G_OBJECT(view), kAdapterKey, new std::weak_ptr<WebKitBridgeView>(adapter), dropWeak);
    return adapter;
}

}  // namespace corvelane
