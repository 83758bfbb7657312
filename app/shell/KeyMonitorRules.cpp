#include "app/shell/KeyMonitorRules.h"

namespace corvelane {

std::optional<bool> undoRequestFor(const KeyPress& press) {
    if (press.character != U'z') return std::nullopt;
    if (!press.control || press.alt) return std::nullopt;
    if (press.inCapturePanel) return std::nullopt;
    return press.shift;
}

bool OptionKeyMemo::change(bool held) {
    if (last_ && *last_ == held) return false;
    last_ = held;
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
    active_ = active;
    return becameActive && !lastFocusByGrab_;
}

}  // namespace corvelane
