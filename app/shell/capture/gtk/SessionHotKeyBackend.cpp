/*
 * Picks one hot-key backend the first time a key is registered, unregistered or given a handler,
 * and forwards those calls to it from then on. The choice is kept for the object's life, also when
 * it fell to the refusing backend. The session's display must be open before the first call.
 */
#include "app/shell/capture/gtk/SessionHotKeyBackend.h"

#include "app/shell/capture/gtk/X11HotKeyBackend.h"

#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>

namespace corvelane {

std::unique_ptr<X11HotKeyBackend> SessionHotKeyBackend::openSessionDisplay() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
    return X11HotKeyBackend::open(gdk_display_get_name(display));
}

SessionHotKeyBackend::SessionHotKeyBackend(OpenX11 openX11) : openX11_(std::move(openX11)) {}
SessionHotKeyBackend::~SessionHotKeyBackend() = default;

HotKeyBackend& SessionHotKeyBackend::backend() {
    if (backend_) return *backend_;
    if (auto x11 = openX11_ ? openX11_() : nullptr) {
        // Kept as a plain pointer because ownership moves into backend_ on the next line; both
        // name the same object, which is never replaced.
        x11_ = x11.get();
        backend_ = std::move(x11);
        return *backend_;
    }
    std::fprintf(stderr, "%s\n", kWaylandNotice);
    backend_ = std::make_unique<UnavailableHotKeyBackend>();
    return *backend_;
}

std::optional<HotKeyHandle> SessionHotKeyBackend::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                                 std::uint32_t number) {
    return backend().registerHotKey(keyCode, modifiers, number);
}

void SessionHotKeyBackend::unregisterHotKey(const HotKeyHandle& handle) { backend().unregisterHotKey(handle); }

void SessionHotKeyBackend::installPressHandler(PressHandler handler) { backend().installPressHandler(std::move(handler)); }

unsigned long SessionHotKeyBackend::lastPressTime() const { return x11_ ? x11_->lastPressTime() : 0; }

}  // namespace corvelane
