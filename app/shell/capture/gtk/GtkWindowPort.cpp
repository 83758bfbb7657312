/*
 * Carries out window commands on the main window and the panel, naming each by an id that is
 * looked up again at each command. watchPresses() feeds the rest: it records the last press per
 * window, which beginDrag() needs, and the newest click time, which activateApplication() passes
 * on when raising. It also starts the focus watch that keyWindow() consults through isFocused().
 * State is kept in maps keyed by window, and the destructor undoes the sources and gesture links
 * that point into them.
 */
#include "app/shell/capture/gtk/GtkWindowPort.h"

#include "platform/x11/X11FocusWatch.h"
#include "platform/x11/X11WindowHints.h"

#include <gdk/x11/gdkx.h>
#include <glib-unix.h>

#include <algorithm>

namespace corvelane {

// Looks for a whole query part equal to "capture=1". With "?a=2&capture=1#x" the parts are "a=2",
// then "capture=1", which matches; "capture=10" does not. The search stops at '#', so a fragment
// never counts, and an address without the '?' fails the prefix test.
bool isCapturePageAddress(const std::string& uri) {
    const std::string page = "corvelane://app/index.html?";
    if (uri.compare(0, page.size(), page) != 0) return false;
    const std::string query = uri.substr(page.size());
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find_first_of("&#", start);
        if (end == std::string::npos) end = query.size();
        if (query.compare(start, end - start, "capture=1") == 0) return true;
        if (end >= query.size() || query[end] == '#') break;
        start = end + 1;
    }
    return false;
}

namespace {

// The id is the window's address, used for comparing and as a map key; it is not turned back into
// a pointer.
WindowPort::Window idOf(GtkWindow* window) { return reinterpret_cast<WindowPort::Window>(window); }

}  // namespace

GtkWindowPort::~GtkWindowPort() {
    for (auto& [window, focus] : focus_) {
        // The source's callback holds a plain pointer to the watch, so it is removed before the
        // map frees the watch.
        if (focus.source) g_source_remove(focus.source);
    }
    // A gesture dies with its window; the weak pointer has cleared it then.
    for (auto& [window, gesture] : watched_) {
        if (!gesture) continue;
        // A window can outlive the port, and its gesture with it. The handler would then be called
        // with a dead port, and GObject would later write null into a slot of the freed map.
        g_signal_handlers_disconnect_by_data(gesture, this);
        g_object_remove_weak_pointer(G_OBJECT(gesture), reinterpret_cast<gpointer*>(&gesture));
    }
}

// An id matches only while its window is still what one of the seams returns. Otherwise the result
// is null and the commands do nothing.
GtkWindow* GtkWindowPort::windowFor(Window window) const {
    for (GtkWindow* candidate : {seams_.mainWindow ? seams_.mainWindow() : nullptr,
                                 seams_.panelWindow ? seams_.panelWindow() : nullptr}) {
        if (candidate && idOf(candidate) == window) return candidate;
    }
    return nullptr;
}

std::optional<WindowPort::Window> GtkWindowPort::windowOf(const std::shared_ptr<BridgeWebView>& view) {
    if (!view || view->isClosed()) return std::nullopt;
    GtkWindow* window = isCapturePageAddress(view->uri()) ? (seams_.panelWindow ? seams_.panelWindow() : nullptr)
                                                          : (seams_.mainWindow ? seams_.mainWindow() : nullptr);
    if (!window) return std::nullopt;
    return idOf(window);
}

std::optional<WindowPort::Window> GtkWindowPort::keyWindow() {
    // The panel is asked first, so it wins should both windows count as focused.
    for (GtkWindow* candidate : {seams_.panelWindow ? seams_.panelWindow() : nullptr,
                                 seams_.mainWindow ? seams_.mainWindow() : nullptr}) {
        if (candidate && isFocused(candidate)) return idOf(candidate);
    }
    return std::nullopt;
}

bool GtkWindowPort::isCapturePanel(Window window) {
    GtkWindow* panel = seams_.panelWindow ? seams_.panelWindow() : nullptr;
    return panel && idOf(panel) == window;
}

void GtkWindowPort::setLevel(Window window, int level) {
    GtkWindow* gtkWindow = windowFor(window);
    if (!gtkWindow) return;
    // Recorded before the X11 test, so level() reports the requested level even where no window
    // manager request can be made.
    levels_[window] = level;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtkWindow));
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
    // Any level other than the floating one takes the state away again.
    X11WindowHints::requestState(gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)),
                                 gdk_x11_surface_get_xid(surface), "_NET_WM_STATE_ABOVE",
                                 level == kFloatingLevel);
}

int GtkWindowPort::level(Window window) {
    auto found = levels_.find(window);
    return found == levels_.end() ? kNormalLevel : found->second;
}

void GtkWindowPort::beginDrag(Window window) {
    GtkWindow* gtkWindow = windowFor(window);
    auto press = lastPress_.find(window);
    // A move continues a pointer press, so without a recorded press and its device there is
    // nothing to start from.
    if (!gtkWindow || press == lastPress_.end() || !press->second.device) return;
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtkWindow));
    if (!surface || !GDK_IS_TOPLEVEL(surface)) return;
    gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), press->second.device, press->second.button, press->second.x,
                            press->second.y, press->second.time);
}

void GtkWindowPort::orderOut(Window window) {
    if (GtkWindow* gtkWindow = windowFor(window)) gtk_widget_set_visible(GTK_WIDGET(gtkWindow), FALSE);
}

void GtkWindowPort::minimize(Window window) {
    if (GtkWindow* gtkWindow = windowFor(window)) gtk_window_minimize(gtkWindow);
}

void GtkWindowPort::close(Window window) {
    // This is a close request, which the window may handle its own way: the panel is set to hide
    // on close, so it stays built.
    if (GtkWindow* gtkWindow = windowFor(window)) gtk_window_close(gtkWindow);
}

bool GtkWindowPort::isApplicationActive() { return keyWindow().has_value(); }

guint32 GtkWindowPort::latestEventTime() const {
    guint32 time = lastClickTime_;
    // The later of the two wins: a click at 5000 and a hot key at 7200 give 7200.
    if (seams_.hotKeyTime) time = std::max(time, seams_.hotKeyTime());
    return time == 0 ? GDK_CURRENT_TIME : time;
}

void GtkWindowPort::activateApplication() {
    const guint32 time = latestEventTime();
    // A focused window is raised itself, so using the panel does not bring up the main window;
    // with no focused window the main window is presented.
    if (auto key = keyWindow()) {
        if (GtkWindow* window = windowFor(*key)) {
            gtk_window_present_with_time(window, time);
            return;
        }
    }
    if (seams_.presentMainWindow) seams_.presentMainWindow(time);
}

bool GtkWindowPort::isFocused(GtkWindow* window) const {
    auto found = focus_.find(window);
    // Where no watch could be opened, GTK's own active state decides.
    if (found != focus_.end() && found->second.watch) return found->second.watch->hasFocus();
    return gtk_window_is_active(window);
}

void GtkWindowPort::watchFocus(GtkWindow* window) {
    if (focus_.count(window)) return;
    // The watch needs the X window's id, which exists only after realizing, so the call is
    // repeated from the signal.
    if (!gtk_widget_get_realized(GTK_WIDGET(window))) {
        g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* realized, gpointer self) {
                             static_cast<GtkWindowPort*>(self)->watchFocus(GTK_WINDOW(realized));
                         }),
                         this);
        return;
    }
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
    FocusWatch& focus = focus_[window];
    focus.watch = X11FocusWatch::open(gdk_x11_surface_get_xid(surface),
                                      gdk_display_get_name(gdk_surface_get_display(surface)));
    // The entry stays with an empty watch, so opening is not tried again and isFocused() falls
    // back to GTK.
    if (!focus.watch) return;
    focus.source = g_unix_fd_add(
        focus.watch->connectionFd(), G_IO_IN,
        [](gint, GIOCondition, gpointer watch) -> gboolean {
            static_cast<X11FocusWatch*>(watch)->dispatchPending();
            return G_SOURCE_CONTINUE;
        },
        focus.watch.get());
}

void GtkWindowPort::watchPresses(GtkWindow* window) {
    // A second gesture on the same window would record each press twice.
    if (!window || watched_.count(window)) return;
    watchFocus(window);
    GtkGesture* gesture = gtk_gesture_click_new();
    // Button 0 listens to all buttons; the handler stores which one it was.
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(gesture), 0);
    // Seen before the page's view handles the press.
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture), GTK_PHASE_CAPTURE);
    g_signal_connect(gesture, "pressed", G_CALLBACK(pressed), this);
    // The window takes ownership of the gesture here, so the map keeps just a weak pointer to it.
    gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(gesture));
    // GObject keeps the address of this slot. Entries of a std::map do not move when others are
    // added, so the address stays valid.
    GtkGesture*& slot = watched_[window];
    slot = gesture;
    g_object_add_weak_pointer(G_OBJECT(gesture), reinterpret_cast<gpointer*>(&slot));
}

void GtkWindowPort::pressed(GtkGestureClick* gesture, int, double x, double y, gpointer data) {
    auto* self = static_cast<GtkWindowPort*>(data);
    GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(gesture));
    Press press;
    press.device = gtk_event_controller_get_current_event_device(GTK_EVENT_CONTROLLER(gesture));
    press.button = static_cast<int>(gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture)));
    press.x = x;
    press.y = y;
    press.time = event ? gdk_event_get_time(event) : GDK_CURRENT_TIME;
    // Replaces the window's earlier press, so a drag starts from the newest one.
    self->lastPress_[idOf(GTK_WINDOW(widget))] = press;
    // An event without a time leaves the click time alone, and the maximum keeps it from going
    // backwards.
    if (press.time != GDK_CURRENT_TIME) self->lastClickTime_ = std::max(self->lastClickTime_, press.time);
}

}  // namespace corvelane
