/*
 * Grabs key combinations on the X server and reports each press by the number its caller
 * registered. Registration stores the grab's id against that number; a press travels from the
 * connection through the grabber's onPress, is looked up in that table, and reaches the installed
 * handler. Both the descriptor watch and a one-shot idle feed the same dispatch.
 */
#include "app/shell/capture/gtk/X11HotKeyBackend.h"

#include "app/shell/capture/HotKeyAccelerator.h"
#include "platform/x11/X11KeyTable.h"

#include <X11/X.h>
#include <glib-unix.h>

namespace corvelane {

// Command and control fold into one bit, so command with shift gives ControlMask | ShiftMask,
// exactly what control with shift gives. Bits outside the four are ignored.
unsigned int x11ModifierMask(std::uint32_t modifiers) {
    unsigned int mask = 0;
    if (modifiers & (HotKeyModifier::command | HotKeyModifier::control)) mask |= ControlMask;
    if (modifiers & HotKeyModifier::option) mask |= Mod1Mask;
    if (modifiers & HotKeyModifier::shift) mask |= ShiftMask;
    return mask;
}

std::unique_ptr<X11HotKeyBackend> X11HotKeyBackend::open(const char* displayName) {
    auto grabber = X11HotKeyGrabber::open(displayName);
    if (!grabber) return nullptr;
    return std::unique_ptr<X11HotKeyBackend>(new X11HotKeyBackend(std::move(grabber)));
}

X11HotKeyBackend::X11HotKeyBackend(std::unique_ptr<X11HotKeyGrabber> grabber) : grabber_(std::move(grabber)) {
    grabber_->onPress = [this](std::uint64_t grab, unsigned long time) {
        auto found = numberByGrab_.find(grab);
        // A press read after its key was unregistered finds no number and is dropped, leaving the
        // press time alone.
        if (found == numberByGrab_.end()) return;
        lastPressTime_ = time;
        if (handler_) handler_(found->second);
    };
    watch_ = g_unix_fd_add(
        grabber_->connectionFd(), G_IO_IN,
        [](gint, GIOCondition, gpointer self) -> gboolean {
            static_cast<X11HotKeyBackend*>(self)->dispatchPending();
            return G_SOURCE_CONTINUE;
        },
        this);
}

X11HotKeyBackend::~X11HotKeyBackend() {
    if (watch_) g_source_remove(watch_);
    if (idle_) g_source_remove(idle_);
}

void X11HotKeyBackend::dispatchPending() { grabber_->dispatchPending(); }

// A grab waits for the server's answer, and events that arrive meanwhile are
// read into Xlib's queue, where the descriptor watch would not see them.
void X11HotKeyBackend::dispatchSoon() {
    if (idle_) return;
    idle_ = g_idle_add(
        [](gpointer self) -> gboolean {
            auto* backend = static_cast<X11HotKeyBackend*>(self);
            // Cleared before dispatching, so a handler that registers or unregisters a key can arm
            // a fresh idle.
            backend->idle_ = 0;
            backend->dispatchPending();
            return G_SOURCE_REMOVE;
        },
        this);
}

std::optional<HotKeyHandle> X11HotKeyBackend::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                             std::uint32_t number) {
    auto keysym = x11KeysymForVirtualKey(keyCode);
    if (!keysym) return std::nullopt;
    auto grab = grabber_->grab(*keysym, x11ModifierMask(modifiers));
    // Armed even when the grab was refused, since waiting for that answer may also have queued
    // presses.
    dispatchSoon();
    if (!grab) return std::nullopt;
    numberByGrab_[*grab] = number;
    return HotKeyHandle{*grab};
}

void X11HotKeyBackend::unregisterHotKey(const HotKeyHandle& handle) {
    numberByGrab_.erase(handle.ref);
    grabber_->ungrab(handle.ref);
    dispatchSoon();
}

void X11HotKeyBackend::installPressHandler(PressHandler handler) { handler_ = std::move(handler); }

}  // namespace corvelane
