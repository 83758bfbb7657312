// Fakes for the capture suites: a hot-key backend that records grabs and can
// refuse combinations, a panel window that records what it was asked, a
// window port over numbered windows, and a dialog port that answers from a
// script. Main thread, like the ports they stand for.
#pragma once

#include "app/shell/capture/DialogPort.h"
#include "app/shell/capture/HotKeyBackend.h"
#include "app/shell/capture/QuickCapturePanelController.h"
#include "app/shell/capture/WindowPort.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvelane::test {

// Stands in for the capture ports by answering at once from plain data and recording each request.
// The hot-key and panel fakes write to a Record shared with the test, because their owner takes
// the backend itself; the window and dialog fakes expose their fields directly. A test sets the
// answers first, runs the code, then reads the records. It can also push events the other way,
// through press(), resignKey() or a kept dialog callback.
class FakeHotKeyBackend final : public HotKeyBackend {
public:
    struct Grab {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        std::uint32_t number;
    };
    // Shared with the test, which keeps it after the centre took the backend.
    struct Record {
        std::set<std::pair<std::uint32_t, std::uint32_t>> refused;  // held by "another client"
        // Keyed by the handle's ref, so it holds just the grabs that are registered now.
        std::map<std::uint64_t, Grab> live;
        std::vector<std::uint32_t> attemptedNumbers;
        int handlerInstalls = 0;
        PressHandler handler;
        // Passes on whatever number it is given without looking in live, so a test can also send a
        // press for a number with no grab.
        void press(std::uint32_t number) const {
            if (handler) handler(number);
        }
    };

    explicit FakeHotKeyBackend(std::shared_ptr<Record> record) : record_(std::move(record)) {}

    std::optional<HotKeyHandle> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                               std::uint32_t number) override {
        // Recorded before the checks below, so refused attempts appear here too.
        record_->attemptedNumbers.push_back(number);
        if (record_->refused.count({keyCode, modifiers})) return std::nullopt;
        // A combination that is already live is refused even under another number. It becomes free
        // again once its handle is unregistered.
        for (const auto& [ref, grab] : record_->live) {
            if (grab.keyCode == keyCode && grab.modifiers == modifiers) return std::nullopt;
        }
        // Refs advance only on success and are not reused: a grab gets 1, a refused one uses
        // nothing, the next success gets 2.
        HotKeyHandle handle{nextRef_++};
        record_->live[handle.ref] = Grab{keyCode, modifiers, number};
        return handle;
    }
    void unregisterHotKey(const HotKeyHandle& handle) override { record_->live.erase(handle.ref); }
    void installPressHandler(PressHandler handler) override {
        ++record_->handlerInstalls;
        record_->handler = std::move(handler);
    }

private:
    std::shared_ptr<Record> record_;
    std::uint64_t nextRef_ = 1;
};

// Counts calls and keeps simple flags. Nothing here moves the focus by itself: a test calls
// resignKey() to report the loss, and the callback's owner decides whether to hide.
class FakePanelBackend final : public QuickCapturePanelController::WindowBackend {
public:
    struct Record {
        int prepares = 0;
        int presents = 0;
        int orderOuts = 0;
        int openedEvents = 0;
        bool built = false;
        bool onScreen = false;
        bool pinned = false;
        bool bridgeGone = false;
        std::function<void()> onResignKey;
        void resignKey() const {
            if (onResignKey) onResignKey();
        }
    };

    explicit FakePanelBackend(std::shared_ptr<Record> record) : record_(std::move(record)) {}

    void setOnResignKey(std::function<void()> callback) override { record_->onResignKey = std::move(callback); }
    void prepare() override {
        ++record_->prepares;
        // With bridgeGone set, the call is counted but no panel appears. Nothing clears built, so
        // a panel made earlier stays even if the bridge goes later.
        if (!record_->bridgeGone) record_->built = true;
    }
    bool hasPanel() const override { return record_->built; }
    void present() override {
        // Counts even when the panel is already on screen, so repeated shows can be told from one.
        ++record_->presents;
        record_->onScreen = true;
    }
    void orderOut() override {
        ++record_->orderOuts;
        record_->onScreen = false;
    }
    void sendOpenedEvent() override { ++record_->openedEvents; }
    bool isPinned() const override { return record_->pinned; }
    void setPinned(bool pinned) override { record_->pinned = pinned; }

private:
    std::shared_ptr<Record> record_;
};

// Windows 1 (the main window) and 2 (the capture panel); views are placed
// in them by the test.
class FakeWindowPort final : public WindowPort {
public:
    // These ids match the numbers in the text of calls, so ordering out the panel reads "orderOut
    // 2".
    static constexpr Window kMain = 1;
    static constexpr Window kPanel = 2;

    std::optional<Window> windowOf(const std::shared_ptr<BridgeWebView>& view) override {
        if (!view) return std::nullopt;
        // Looked up by address alone. A view the test has not placed has no window, the same
        // answer as for a null view.
        auto found = placement.find(view.get());
        if (found == placement.end()) return std::nullopt;
        return found->second;
    }
    std::optional<Window> keyWindow() override { return key; }
    bool isCapturePanel(Window window) override { return window == kPanel; }
    void setLevel(Window window, int value) override {
        levels[window] = value;
        // Written as window, then value: setLevel(2, 3) adds "setLevel 2 3".
        calls.push_back("setLevel " + std::to_string(window) + " " + std::to_string(value));
    }
    int level(Window window) override {
        auto found = levels.find(window);
        // A window whose level was never set reports the normal level, and asking adds no entry to
        // levels.
        return found == levels.end() ? kNormalLevel : found->second;
    }
    void beginDrag(Window window) override { calls.push_back("beginDrag " + std::to_string(window)); }
    // Like the drag, minimize and close calls, this only leaves a line in calls; key and placement
    // stay as the test set them.
    void orderOut(Window window) override { calls.push_back("orderOut " + std::to_string(window)); }
    void minimize(Window window) override { calls.push_back("minimize " + std::to_string(window)); }
    void close(Window window) override { calls.push_back("close " + std::to_string(window)); }
    bool isApplicationActive() override { return active; }
    void activateApplication() override {
        calls.push_back("activate");
        // Activation succeeds at once, so a test that wants to see it must first set active to
        // false.
        active = true;
    }

    // Holds plain pointers and does not keep the views alive, so the test must own them while they
    // are listed.
    std::map<const BridgeWebView*, Window> placement;
    std::optional<Window> key;
    std::map<Window, int> levels;
    bool active = true;
    std::vector<std::string> calls;
};

// Both dialogs follow the same steps: record the request, run whileOpen, then answer at once or
// keep the callback.
class FakeDialogPort final : public DialogPort {
public:
    void runOpenPanel(const OpenRequest& request, Chosen chosen) override {
        openRequests.push_back(request);
        // Runs before answerLater is read, so the hook can still change that flag or the answer
        // for this very request.
        if (whileOpen) whileOpen();
        if (answerLater) {
            // There is one slot for each kind of dialog, so a second unanswered request replaces
            // the first callback.
            pendingOpen = std::move(chosen);
            return;
        }
        chosen(openAnswer);
    }
    void runAlert(const AlertRequest& request, Decided decided) override {
        alertRequests.push_back(request);
        if (whileOpen) whileOpen();
        if (answerLater) {
            pendingAlert = std::move(decided);
            return;
        }
        decided(alertAnswer);
    }

    // Holds no value unless the test sets one, and is passed on as it is.
    std::optional<std::vector<std::string>> openAnswer;
    bool alertAnswer = false;
    // Runs while the dialog is "on screen", before it answers.
    std::function<void()> whileOpen;
    // Keeps the answers for the test to give, as a user would later.
    bool answerLater = false;
    // Filled only when answerLater is set. The test calls it to finish the request.
    Chosen pendingOpen;
    Decided pendingAlert;
    std::vector<OpenRequest> openRequests;
    std::vector<AlertRequest> alertRequests;
};

}  // namespace corvelane::test
