/*
 * Turns events into script text and evaluates it in a page, locking the weakly held view for the
 * length of the call. Events coming from a page enter through handleWebEvent, which keeps a
 * well-formed theme announcement for itself and passes others from the capture side through emit
 * to the main page.
 */
#include "app/shell/AppEventBus.h"

#include "app/shell/AppEventScripts.h"

namespace corvelane {

void AppEventBus::emit(const std::string& name, const nlohmann::json& payload, Target target) {
    auto script = appEventScript(name, payload);
    if (!script) return;
    auto view = target == Target::main ? mainView() : capturePanelView();
    if (!view) return;
    view->evaluateScript(*script);
}

void AppEventBus::emitUndoRequest(bool redo) {
    if (auto view = mainView()) view->evaluateScript(undoRequestScript(redo));
}

void AppEventBus::handleWebEvent(const std::string& event, const std::optional<nlohmann::json>& payload,
                                 const std::shared_ptr<BridgeWebView>& from) {
    if (event == "theme_changed" && payload && payload->is_object()) {
        const auto theme = payload->find("theme");
        if (theme != payload->end() && theme->is_string()) {
            const bool dark = theme->get<std::string>() == "dark";
            // Set before the equality test: a first "light" equals the initial false, so it counts
            // as received although no callback runs.
            chromeThemeReceived_ = true;
            if (dark == chromeThemeIsDark_) return;
            chromeThemeIsDark_ = dark;
            if (onChromeThemeChange) onChromeThemeChange();
            return;
        }
    }
    if (!from) return;
    // The main page's own events are not echoed back to it.
    if (from == mainView()) return;
    emit(event, payload && payload->is_object() ? *payload : nlohmann::json::object(), Target::main);
}

}  // namespace corvelane
