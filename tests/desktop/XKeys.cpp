/*
 * Opens its own connection to the default X display and sends synthetic input over it. The
 * connection is kept only if the server has XTest, so available() must be checked before the other
 * methods are called. Each of them ends in XSync, which returns once the server has processed the
 * events.
 */
#include "XKeys.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <map>

namespace corvelane::test {

namespace {
Display* asDisplay(void* display) { return static_cast<Display*>(display); }
}  // namespace

XKeys::XKeys() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return;
    }
    display_ = display;
}

XKeys::~XKeys() {
    if (display_) XCloseDisplay(asDisplay(display_));
}

void XKeys::movePointer(int x, int y) {
    XTestFakeMotionEvent(asDisplay(display_), -1, x, y, CurrentTime);
    XSync(asDisplay(display_), False);
}

void XKeys::chord(const std::vector<std::string>& keys) {
    Display* display = asDisplay(display_);
    std::vector<KeyCode> codes;
    for (const auto& key : keys) codes.push_back(XKeysymToKeycode(display, XStringToKeysym(key.c_str())));
    // All keys go down before any is released, so modifiers listed first are held while the later
    // keys are pressed.
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(display, *code, False, CurrentTime);
    XSync(display, False);
}

void XKeys::type(const std::string& text) {
    // Letters and digits are their own keysym names, but these characters need the spelled-out
    // name for XStringToKeysym.
    static const std::map<char, const char*> named = {
        {'/', "slash"}, {'.', "period"}, {'-', "minus"}, {'_', "underscore"}, {' ', "space"}, {':', "colon"}};
    Display* display = asDisplay(display_);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    for (char c : text) {
        auto found = named.find(c);
        const std::string name = found != named.end() ? found->second : std::string(1, c);
        const KeySym sym = XStringToKeysym(name.c_str());
        const KeyCode code = XKeysymToKeycode(display, sym);
        // Shift is needed when the key's unshifted symbol differs from the wanted one. For 'A' the
        // key gives "a" at level 0, so Shift is held; for 'a' the two match.
        const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != sym;
        if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
        XSync(display, False);
    }
}

}  // namespace corvelane::test
