/*
 * Connects hot-key presses to the quick-capture panel or, for other identifiers, to the main page.
 */
#include "app/shell/capture/QuickCaptureTrigger.h"

namespace corvelane {

void installHotKeyTrigger(GlobalHotKeyCenter& center, std::weak_ptr<const void> bridge, HotKeyTriggerSeams seams) {
    auto shared = std::make_shared<HotKeyTriggerSeams>(std::move(seams));
    center.onHotKeyDispatch = [bridge = std::move(bridge), seams = shared](const std::string& id) {
        if (id == kQuickCaptureHotKeyId) {
            // Tested before panel() is called, which could otherwise create a controller for a
            // bridge that is gone.
            if (bridge.expired()) return;
            QuickCapturePanelController& panel = seams->panel();
            if (panel.state() == QuickCapturePanelController::PanelState::visible) {
                panel.hide();
            } else {
                panel.show();
            }
            return;
        }
        if (seams->windows->isApplicationActive()) return;
        seams->windows->activateApplication();
        // Identifier and seams are captured by value: the work runs after this call has returned,
        // perhaps after the callback was replaced.
        seams->later([seams, id] { seams->emitToMainPage(kNativeShortcutEvent, nlohmann::json{{"id", id}}); });
    };
}

}  // namespace corvelane
