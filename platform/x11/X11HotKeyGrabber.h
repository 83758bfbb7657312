// Global key grabs on the X server through a connection of their own: a key
// symbol with a modifier mask (ShiftMask, ControlMask, Mod1Mask) is grabbed
// on the root window for every Caps Lock and Num Lock variant, so the
// combination fires whatever those locks say. A grab another client holds
// (BadAccess, trapped) and one this grabber holds already are refused.
//
// Presses arrive on the connection's file descriptor; the owner watches it
// and calls `dispatchPending`, which reports each grabbed press once: a key
// held down (auto-repeat) fires again only after it was released.
//
// Not thread-safe: one thread (the main thread) uses it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

typedef struct _XDisplay Display;

namespace corvelane {

class X11HotKeyGrabber {
public:
    // Absent when the display cannot be opened (no X server, Wayland only).
    // Null `displayName`: $DISPLAY.
    static std::unique_ptr<X11HotKeyGrabber> open(const char* displayName = nullptr);
    ~X11HotKeyGrabber();
    X11HotKeyGrabber(const X11HotKeyGrabber&) = delete;
    X11HotKeyGrabber& operator=(const X11HotKeyGrabber&) = delete;

    // An id for the grab; absent when refused or the symbol has no key.
    std::optional<std::uint64_t> grab(unsigned long keysym, unsigned int modifiers);
    void ungrab(std::uint64_t id);

    int connectionFd() const;
    // Reads every event that has arrived and reports grabbed presses.
    void dispatchPending();
    // The id of the grab and the server time of the press.
    std::function<void(std::uint64_t id, unsigned long time)> onPress;

    Display* display() const { return display_; }

private:
    explicit X11HotKeyGrabber(Display* display);
    struct Grab {
        unsigned int keycode;
        unsigned int modifiers;
    };
    bool grabAllLockVariants(const Grab& grab);
    void ungrabAllLockVariants(const Grab& grab);

    Display* display_;
    unsigned long root_;
    unsigned int numLockMask_ = 0;
    std::map<std::uint64_t, Grab> grabs_;
    std::set<unsigned int> keysDown_;
    std::uint64_t nextId_ = 1;
};

}  // namespace corvelane
