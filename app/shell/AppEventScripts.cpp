/*
 * Builds JavaScript calls by writing the event's name and payload as JSON text, which serves as
 * literals in the script.
 */
#include "app/shell/AppEventScripts.h"

namespace corvelane {

std::optional<std::string> appEventScript(std::string_view name, const nlohmann::json& payload) {
    if (!payload.is_object()) return std::nullopt;
    try {
        // In its default strict mode dump() throws on invalid UTF-8, which the catch below turns
        // into an absent script.
        const std::string payloadText = payload.dump();
        const std::string nameText = nlohmann::json(std::string(name)).dump();
        return "window.__corvelaneEmitAppEvent?.(" + nameText + ", " + payloadText + ");";
    } catch (const nlohmann::json::exception&) {
        // Text that is not UTF-8 cannot reach the page as JSON.
        return std::nullopt;
    }
}

std::string undoRequestScript(bool redo) {
    return std::string("window.__corvelaneEmitAppEvent?.(\"undo_request\", {\"redo\": ") + (redo ? "true" : "false") +
           "});";
}

}  // namespace corvelane
