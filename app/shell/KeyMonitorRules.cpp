/*
 * Small decisions over key and focus events, where each class remembers just what its next answer
 * depends on.
 */
#include "app/shell/KeyMonitorRules.h"

namespace corvelane {

std::optional<bool> undoRequestFor(const KeyPress& press) {
    if (press.character != U'z') return std::nullopt;
    // Ctrl+Z gives false, Ctrl+Shift+Z gives true and Ctrl+Alt+Z gives nothing.
    if (!press.control || press.alt) return std::nullopt;
    if (press.inCapturePanel) return std::nullopt;
    return press.shift;
}

bool OptionKeyMemo::change(bool held) {
    if (last_ && *last_ == held) return false;
    last_ = held;
    return true;
}

bool KeyPressHistory::firstSight(std::uint32_t time, std::uint32_t keycode) {
    // Returning here also keeps untimed presses from matching the zero-filled slots of an unused
    // history.
    if (time == 0) return true;
    const auto press = std::make_pair(time, keycode);
    for (const auto& seen : seen_) {
        if (seen == press) return false;
    }
    // The 33rd new press overwrites the first, which would then count as new again.
    seen_[next_] = press;
    next_ = (next_ + 1) % kCapacity;
    return true;
}

bool ActivationTracker::activityChanged() {
    if (settlePending_) return false;
    settlePending_ = true;
    return true;
}

bool ActivationTracker::settle(bool active) {
    settlePending_ = false;
    const bool becameActive = active && !active_;
    // Stored even when a grab suppresses the answer, so a later settle in the same active state is
    // not taken for an activation.
    active_ = active;
    return becameActive && !lastFocusByGrab_;
}

}  // namespace corvelane
