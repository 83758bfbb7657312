/*
 * Registers key combinations on the root window and turns matching presses into onPress calls.
 * grab resolves the symbol to a keycode, requests the lock variants under an error trap and
 * records the combination only when the server reported no error. dispatchPending strips the lock
 * bits from a press and looks the rest up among those records, while keysDown_ remembers which
 * keycodes are still held. The destructor releases the grabs while the connection is still open,
 * then closes it.
 */
#include "platform/x11/X11HotKeyGrabber.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <array>

namespace corvelane {

namespace {

// Xlib reports protocol errors through one process-wide handler. While a
// grab is checked, errors of the grabber's own connection are caught here;
// any other connection's (GDK's) go on to the handler that was installed.
struct ErrorTrap {
    Display* display = nullptr;
    int errorCode = 0;
    XErrorHandler previous = nullptr;
};
ErrorTrap gTrap;

int trapError(Display* display, XErrorEvent* error) {
    if (display == gTrap.display) {
        // Keeps the first error, since one refused variant is enough to fail the whole grab.
        if (gTrap.errorCode == 0) gTrap.errorCode = error->error_code;
        return 0;
    }
    return gTrap.previous ? gTrap.previous(display, error) : 0;
}

// Scope of one trap. The state is the single global gTrap, so two of these must not overlap.
class TrappedErrors {
public:
    explicit TrappedErrors(Display* display) {
        // Flushes out errors of earlier requests while the old handler is still installed, so they
        // are not blamed on the grab.
        XSync(display, False);
        gTrap.display = display;
        gTrap.errorCode = 0;
        gTrap.previous = XSetErrorHandler(trapError);
        display_ = display;
    }
    // Waits for the server to have answered everything sent so far.
    int finish() {
        XSync(display_, False);
        XSetErrorHandler(gTrap.previous);
        gTrap.display = nullptr;
        finished_ = true;
        return gTrap.errorCode;
    }
    ~TrappedErrors() {
        if (!finished_) finish();
    }

private:
    Display* display_;
    bool finished_ = false;
};

unsigned int findNumLockMask(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    // Unused slots of the modifier map hold 0, so searching for keycode 0 would match an empty
    // slot and give a false mask.
    if (numLock == 0) return 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return 0;
    unsigned int mask = 0;
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            // The map is eight rows of max_keypermod keycodes, one row per modifier. Num Lock
            // found in row 4 gives 1 << 4 = 16, which is Mod2Mask.
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLock) {
                mask = 1u << modifier;
                break;
            }
        }
    }
    XFreeModifiermap(map);
    return mask;
}

constexpr unsigned int kModifierBits = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask |
                                       Mod4Mask | Mod5Mask;

}  // namespace

std::unique_ptr<X11HotKeyGrabber> X11HotKeyGrabber::open(const char* displayName) {
    Display* display = XOpenDisplay(displayName);
    if (!display) return nullptr;
    return std::unique_ptr<X11HotKeyGrabber>(new X11HotKeyGrabber(display));
}

X11HotKeyGrabber::X11HotKeyGrabber(Display* display)
    : display_(display), root_(DefaultRootWindow(display)), numLockMask_(findNumLockMask(display)) {
    // Held keys then repeat as presses alone, without a release between.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
}

X11HotKeyGrabber::~X11HotKeyGrabber() {
    for (const auto& [id, grab] : grabs_) ungrabAllLockVariants(grab);
    XCloseDisplay(display_);
}

bool X11HotKeyGrabber::grabAllLockVariants(const Grab& grab) {
    // A key grab matches the modifier state exactly, hence one grab per lock state. ControlMask
    // (4) with Num Lock on 16 asks for 4, 6, 20 and 22. Without a Num Lock key the mask is 0 and
    // the list merely repeats two variants.
    const std::array<unsigned int, 4> locks = {0u, LockMask, numLockMask_, LockMask | numLockMask_};
    TrappedErrors trap(display_);
    for (unsigned int lock : locks) {
        XGrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers | lock, root_, False, GrabModeAsync,
                 GrabModeAsync);
    }
    if (trap.finish() == 0) return true;
    // Releases only what this connection got; another client's grab stays.
    ungrabAllLockVariants(grab);
    return false;
}

void X11HotKeyGrabber::ungrabAllLockVariants(const Grab& grab) {
    const std::array<unsigned int, 4> locks = {0u, LockMask, numLockMask_, LockMask | numLockMask_};
    for (unsigned int lock : locks) XUngrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers | lock, root_);
    XFlush(display_);
}

std::optional<std::uint64_t> X11HotKeyGrabber::grab(unsigned long keysym, unsigned int modifiers) {
    const KeyCode keycode = XKeysymToKeycode(display_, static_cast<KeySym>(keysym));
    // XGrabKey reads keycode 0 as AnyKey, so letting it through would ask for the whole keyboard.
    if (keycode == 0) return std::nullopt;
    const Grab wanted{keycode, modifiers & kModifierBits};
    // X lets one client grab the same key twice without a word; a second
    // grab here would make releasing either one release both.
    for (const auto& [id, held] : grabs_) {
        if (held.keycode == wanted.keycode && held.modifiers == wanted.modifiers) return std::nullopt;
    }
    if (!grabAllLockVariants(wanted)) return std::nullopt;
    const std::uint64_t id = nextId_++;
    grabs_[id] = wanted;
    return id;
}

void X11HotKeyGrabber::ungrab(std::uint64_t id) {
    auto found = grabs_.find(id);
    if (found == grabs_.end()) return;
    // Copied before the erase, which destroys the map entry that the release below still needs.
    const Grab grab = found->second;
    grabs_.erase(found);
    // A leftover entry would make the next press of this key look like auto-repeat.
    keysDown_.erase(grab.keycode);
    ungrabAllLockVariants(grab);
}

int X11HotKeyGrabber::connectionFd() const { return ConnectionNumber(display_); }

void X11HotKeyGrabber::dispatchPending() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyRelease) {
            keysDown_.erase(event.xkey.keycode);
            continue;
        }
        if (event.type != KeyPress) continue;
        const unsigned int keycode = event.xkey.keycode;
        if (!keysDown_.insert(keycode).second) continue;  // auto-repeat of a held key
        // Undoes the lock variants: state 22 (Control, Caps Lock, Num Lock on 16) becomes 4, the
        // value stored by grab. The mask also drops pointer button bits.
        const unsigned int modifiers = event.xkey.state & kModifierBits & ~(LockMask | numLockMask_);
        for (const auto& [id, grab] : grabs_) {
            if (grab.keycode == keycode && grab.modifiers == modifiers) {
                if (onPress) onPress(id, event.xkey.time);
                // No second record can match, as grab refuses duplicates. Stopping here also means
                // the iterator is not advanced after a callback that may have changed grabs_.
                break;
            }
        }
    }
}

}  // namespace corvelane
