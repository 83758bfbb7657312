/*
 * Drives the panel's window backend from a small state machine: show, hide and loss of focus first
 * look at the state, then call the backend.
 */
#include "app/shell/capture/QuickCapturePanelController.h"

namespace corvelane {

QuickCapturePanelController::QuickCapturePanelController(std::unique_ptr<WindowBackend> backend)
    : backend_(std::move(backend)) {
    // The callback holds a weak reference, so it does not keep the flag alive itself and sees it
    // expire with the controller.
    std::weak_ptr<bool> alive = alive_;
    backend_->setOnResignKey([this, alive] {
        if (alive.expired()) return;
        resignKey();
    });
}

void QuickCapturePanelController::prepare() {
    if (state_ != PanelState::idle) return;
    backend_->prepare();
    state_ = PanelState::prepared;
}

void QuickCapturePanelController::show() {
    prepare();
    if (backend_->hasPanel()) backend_->present();
    state_ = PanelState::visible;
    backend_->sendOpenedEvent();
}

void QuickCapturePanelController::hide() {
    if (state_ != PanelState::visible) return;
    // The state changes before the window goes, so a loss of focus reported from within orderOut
    // finds the panel no longer visible and does nothing.
    state_ = PanelState::prepared;
    if (backend_->hasPanel()) backend_->orderOut();
}

void QuickCapturePanelController::resignKey() {
    if (state_ != PanelState::visible || backend_->isPinned()) return;
    state_ = PanelState::prepared;
    if (backend_->hasPanel()) backend_->orderOut();
}

}  // namespace corvelane
