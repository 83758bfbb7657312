// The quick-capture panel as a GTK window: undecorated, fixed 520x360,
// titled "快速输入", holding the capture page's transparent web view. Built
// once and never destroyed; hiding unmaps it, so the page keeps its state.
//
// On X11, before the window is first mapped, it asks to stay above other
// windows, on every desktop, out of the taskbar, as a utility window; each
// presentation places it through Xlib (GTK 4 cannot place windows): centred
// across the work area, its centre 12 % of the work area's height above
// the middle. It resigns "key" when the window stops being active, but not
// for the focus moves that keyboard grabs cause (a hot key's own press).
//
// Main thread only.
#pragma once

#include "app/shell/capture/QuickCapturePanelController.h"
#include "platform/glib/GObjectOwner.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

namespace corvelane {

class X11FocusWatch;

inline constexpr const char* kQuickCapturePanelTitle = "快速输入";
inline constexpr const char* kQuickCaptureLaunchURL = "corvelane://app/index.html?capture=1";
inline constexpr int kQuickCapturePanelWidth = 520;
inline constexpr int kQuickCapturePanelHeight = 360;

struct GtkQuickCapturePanelSeams {
    // False once the bridge is gone: nothing is built then.
    std::function<bool()> bridgeAlive;
    // The capture page's view (a floating reference), or null.
    std::function<GtkWidget*()> makeWebView;
    std::function<void(GtkWidget* view)> sendOpenedEvent;
    // The time of the key press or click that asked, GDK_CURRENT_TIME when
    // unknown.
    std::function<guint32()> eventTime;
    // Called once, when the window has been built.
    std::function<void(GtkWindow* window)> built;
};

// Top-left corner of a panel of the given size in a work area: x centred,
// the centre 12 % of the area's height above the middle.
struct PanelOrigin {
    int x;
    int y;
    bool operator==(const PanelOrigin&) const = default;
};
PanelOrigin quickCapturePanelOrigin(int areaX, int areaY, int areaWidth, int areaHeight, int width, int height);

class GtkQuickCapturePanel final : public QuickCapturePanelController::WindowBackend {
public:
    explicit GtkQuickCapturePanel(GtkQuickCapturePanelSeams seams);
    ~GtkQuickCapturePanel() override;

    void setOnResignKey(std::function<void()> callback) override { onResignKey_ = std::move(callback); }
    void prepare() override;
    bool hasPanel() const override { return static_cast<bool>(window_); }
    void present() override;
    void orderOut() override;
    void sendOpenedEvent() override;
    bool isPinned() const override { return pinned_; }
    void setPinned(bool pinned) override { pinned_ = pinned; }

    GtkWindow* window() const { return window_.get(); }
    GtkWidget* webView() const { return webView_; }

private:
    static void activeChanged(GObject* window, GParamSpec*, gpointer self);
    void focusLost();
    void place();

    GtkQuickCapturePanelSeams seams_;
    platform::GObjectOwner<GtkWindow> window_;
    GtkWidget* webView_ = nullptr;
    bool pinned_ = false;
    std::function<void()> onResignKey_;
    // On X11 the focus is read from the server, where grabs can be told apart.
    std::unique_ptr<X11FocusWatch> focusWatch_;
    // Whether the panel got the focus since it was last put on screen: a
    // focus loss read late, from before a hide, must not hide the panel
    // shown again since.
    bool focusedSincePresent_ = false;
    guint focusSource_ = 0;
};

}  // namespace corvelane
