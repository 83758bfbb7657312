// The event bus's page scripts, compared as whole texts: the page matches on
// them, so every character counts.
#include "app/shell/AppEventScripts.h"

#include <gtest/gtest.h>

namespace corvelane {
namespace {

TEST(AppEventScripts, UndoAndRedoScriptsAreExact) {
    EXPECT_EQ(undoRequestScript(false), R"(window.__corvelaneEmitAppEvent?.("undo_request", {"redo": false});)");
    EXPECT_EQ(undoRequestScript(true), R"(window.__corvelaneEmitAppEvent?.("undo_request", {"redo": true});)");
}

TEST(AppEventScripts, EventScriptQuotesTheNameAndWritesCompactPayload) {
    EXPECT_EQ(appEventScript("native_shortcut", {{"id", "capture"}}),
              R"(window.__corvelaneEmitAppEvent?.("native_shortcut", {"id":"capture"});)");
    EXPECT_EQ(appEventScript("x", nlohmann::json::object()), R"(window.__corvelaneEmitAppEvent?.("x", {});)");
    // A name with a quote and a line break stays one string literal.
    EXPECT_EQ(appEventScript("a\"b\n", {{"held", true}}),
              R"(window.__corvelaneEmitAppEvent?.("a\"b\n", {"held":true});)");
}

TEST(AppEventScripts, DropsPayloadsThatAreNoObjectsAndTextThatIsNoUTF8) {
    EXPECT_EQ(appEventScript("x", nlohmann::json::array()), std::nullopt);
    EXPECT_EQ(appEventScript("x", "text"), std::nullopt);
    EXPECT_EQ(appEventScript("x", nullptr), std::nullopt);
    EXPECT_EQ(appEventScript("\xff", nlohmann::json::object()), std::nullopt);
    EXPECT_EQ(appEventScript("x", {{"k", "\xfe"}}), std::nullopt);
}

}  // namespace
}  // namespace corvelane
