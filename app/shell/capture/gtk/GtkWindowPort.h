// The window commands' port over the desktop program's windows: the main
// window and the quick-capture panel. The program tells pages apart only by
// address, so a view showing the capture page sits in the panel and any
// other view in the main window. The key window is the active one.
//
// Levels are what the page last asked for (GTK 4 has no stacking API); the
// floating level asks the window manager for _NET_WM_STATE_ABOVE. Dragging
// starts a window-manager move from the last press in that window. Raising
// uses the time of the key press or click that asked, or the window
// manager leaves the window behind.
//
// On X11 the focus is read from the server for each watched window, so the
// focus moves of keyboard grabs (a hot key's own press) change neither the
// key window nor whether the program is active.
//
// Main thread only.
#pragma once

#include "app/shell/capture/WindowPort.h"
#include "platform/x11/X11FocusWatch.h"

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace corvelane {

struct GtkWindowPortSeams {
    std::function<GtkWindow*()> mainWindow;
    // The panel's window, null before it is built.
    std::function<GtkWindow*()> panelWindow;
    std::function<void(guint32 time)> presentMainWindow;
    // The time of the latest key press that reached the program some other
    // way (a global hot key), 0 when none.
    std::function<guint32()> hotKeyTime;
};

// Whether the view's page is the capture page.
bool isCapturePageAddress(const std::string& uri);

class GtkWindowPort final : public WindowPort {
public:
    explicit GtkWindowPort(GtkWindowPortSeams seams) : seams_(std::move(seams)) {}
    ~GtkWindowPort() override;

    std::optional<Window> windowOf(const std::shared_ptr<BridgeWebView>& view) override;
    std::optional<Window> keyWindow() override;
    bool isCapturePanel(Window window) override;
    void setLevel(Window window, int level) override;
    int level(Window window) override;
    void beginDrag(Window window) override;
    void orderOut(Window window) override;
    void minimize(Window window) override;
    void close(Window window) override;
    bool isApplicationActive() override;
    void activateApplication() override;

    // Starts following presses in the window (for dragging and raising) and,
    // on X11, its focus.
    void watchPresses(GtkWindow* window);
    // The time of the latest press or key press that asked for something.
    guint32 latestEventTime() const;

private:
    struct Press {
        GdkDevice* device = nullptr;
        int button = 0;
        double x = 0;
        double y = 0;
        guint32 time = 0;
    };
    static void pressed(GtkGestureClick* gesture, int count, double x, double y, gpointer self);
    GtkWindow* windowFor(Window window) const;
    bool isFocused(GtkWindow* window) const;
    void watchFocus(GtkWindow* window);
    struct FocusWatch {
        std::unique_ptr<X11FocusWatch> watch;
        guint source = 0;
    };

    GtkWindowPortSeams seams_;
    std::map<Window, int> levels_;
    std::map<Window, Press> lastPress_;
    std::map<GtkWindow*, GtkGesture*> watched_;
    std::map<GtkWindow*, FocusWatch> focus_;
    guint32 lastClickTime_ = 0;
};

}  // namespace corvelane
