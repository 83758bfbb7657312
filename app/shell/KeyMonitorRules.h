// The rules of the two key monitors, apart from GTK's events: which key
// presses ask the page to undo or redo (Ctrl stands for the command key, Alt
// for the option key), and when a change of the Alt key's state is worth
// telling the page. The monitors never consume a key; these rules only say
// what to send. The activity tracker decides when a window of ours becoming
// active counts as an activation: changes are gathered until one idle
// settles them, and focus changes made by keyboard grabs never count.
//
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace corvelane {

struct KeyPress {
    // The key's character without modifiers, lower-cased (0 for none).
    char32_t character = 0;
    bool control = false;
    bool alt = false;
    bool shift = false;
    // The key went to the quick-capture panel, whose page keeps its own undo.
    bool inCapturePanel = false;
};

// Absent: send nothing; else whether it is a redo.
std::optional<bool> undoRequestFor(const KeyPress& press);

class OptionKeyMemo {
public:
    // True when `held` differs from the state last sent (or none was sent).
    bool change(bool held);

private:
    std::optional<bool> last_;
};

// The presses seen lately, by their X time and key code: a press that comes
// round again (WebKit re-dispatches keys its page did not handle) is known.
// Presses without a time are never taken for repeats.
class KeyPressHistory {
public:
    static constexpr std::size_t kCapacity = 32;
    // True the first time a press is seen.
    bool firstSight(std::uint32_t time, std::uint32_t keycode);

private:
    std::array<std::pair<std::uint32_t, std::uint32_t>, kCapacity> seen_{};
    std::size_t next_ = 0;
};

class ActivationTracker {
public:
    // A focus event reached one of our windows; `grab` for the X modes
    // NotifyGrab and NotifyUngrab.
    void focusEvent(bool grab) { lastFocusByGrab_ = grab; }
    // The active state of our windows may have changed: true when the
    // caller should schedule one idle settle (none is pending yet).
    bool activityChanged();
    // At that idle, with whether a window of ours is now active: true when
    // this is an activation (one sync).
    bool settle(bool active);

private:
    bool settlePending_ = false;
    bool active_ = false;
    bool lastFocusByGrab_ = false;
};

}  // namespace corvelane
