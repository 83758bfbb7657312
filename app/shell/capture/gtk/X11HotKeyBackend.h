// The global hot keys of an X11 session: the centre's portable combinations
// turned into X key symbols and modifier masks (command and control grab
// Control, option Alt, shift Shift) and grabbed through X11HotKeyGrabber,
// whose connection is watched on the GLib main context so presses arrive
// on the main thread.
//
// Main thread only.
#pragma once

#include "app/shell/capture/HotKeyBackend.h"
#include "platform/x11/X11HotKeyGrabber.h"

#include <glib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace corvelane {

class X11HotKeyBackend final : public HotKeyBackend {
public:
    // Absent when no X display can be opened.
    static std::unique_ptr<X11HotKeyBackend> open(const char* displayName = nullptr);
    ~X11HotKeyBackend() override;

    std::optional<HotKeyHandle> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                               std::uint32_t number) override;
    void unregisterHotKey(const HotKeyHandle& handle) override;
    void installPressHandler(PressHandler handler) override;

    // The server time of the last press reported, 0 before any: the time a
    // window raised for that press must be presented with.
    unsigned long lastPressTime() const { return lastPressTime_; }
    // Reads what has arrived; the main-context watch calls it.
    void dispatchPending();

private:
    explicit X11HotKeyBackend(std::unique_ptr<X11HotKeyGrabber> grabber);
    void dispatchSoon();

    std::unique_ptr<X11HotKeyGrabber> grabber_;
    std::map<std::uint64_t, std::uint32_t> numberByGrab_;
    PressHandler handler_;
    unsigned long lastPressTime_ = 0;
    guint watch_ = 0;
    guint idle_ = 0;
};

// The X modifier mask of the portable modifier bits.
unsigned int x11ModifierMask(std::uint32_t modifiers);

}  // namespace corvelane
