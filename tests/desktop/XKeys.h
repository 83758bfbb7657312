// Presses keys on the test's X display through the XTest extension, as a
// user would: the pointer is moved over the program's window first, so
// that, with no window manager, the keys go to it.
#pragma once

#include <string>
#include <vector>

namespace corvelane::test {

class XKeys {
public:
    XKeys();
    ~XKeys();
    XKeys(const XKeys&) = delete;
    XKeys& operator=(const XKeys&) = delete;

    bool available() const { return display_ != nullptr; }
    void movePointer(int x, int y);
    // Presses the keys in order (X keysym names, e.g. "Control_L", "z") and
    // releases them in reverse order.
    void chord(const std::vector<std::string>& keys);
    // Types ASCII text key by key, with Shift where a character needs it.
    void type(const std::string& text);

private:
    void* display_ = nullptr;
};

}  // namespace corvelane::test
