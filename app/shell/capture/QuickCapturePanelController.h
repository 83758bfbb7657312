// The quick-capture panel's states and the rules between them, over the
// window side behind `WindowBackend` (a GTK window in the program, a fake in
// tests). The panel is built once, on the first show or prepare, and never
// destroyed: hiding only takes it off screen, so its page keeps its state.
//
//   idle     --show-->            visible  (built, presented, opened event)
//   prepared --show-->            visible  (presented, opened event)
//   visible  --show-->            visible  (presented again, opened event again)
//   visible  --hide/minimize-->   prepared (taken off screen)
//   visible  --loses key, not pinned--> prepared
//   anything else                 unchanged
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>

namespace corvelane {

class QuickCapturePanelController {
public:
    enum class PanelState { idle, prepared, visible };

    class WindowBackend {
    public:
        virtual ~WindowBackend() = default;
        // Called each time the panel stops being the key (focused) window.
        virtual void setOnResignKey(std::function<void()> callback) = 0;
        // Builds the panel and its page; nothing when built already or when
        // the bridge is gone.
        virtual void prepare() = 0;
        virtual bool hasPanel() const = 0;
        // Positions the panel on its screen, puts it on screen and gives it
        // the keyboard.
        virtual void present() = 0;
        virtual void orderOut() = 0;
        // Tells the panel's page it has been shown.
        virtual void sendOpenedEvent() = 0;
        virtual bool isPinned() const = 0;
        virtual void setPinned(bool pinned) = 0;
    };

    explicit QuickCapturePanelController(std::unique_ptr<WindowBackend> backend);
    QuickCapturePanelController(const QuickCapturePanelController&) = delete;
    QuickCapturePanelController& operator=(const QuickCapturePanelController&) = delete;

    void show();
    void hide();
    void minimize() { hide(); }
    // Builds the panel without showing it; only from `idle`.
    void prepare();

    PanelState state() const { return state_; }
    WindowBackend& backend() const { return *backend_; }

private:
    void resignKey();

    std::unique_ptr<WindowBackend> backend_;
    PanelState state_ = PanelState::idle;
    // The backend's callback may outlive this controller (a GTK signal still
    // queued); it checks this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvelane
