/*
 * Turns raw GTK key events of a window into undo requests and Alt state messages on the event bus.
 * Each handler first drops events it has already seen, then decides, then posts the bus call to
 * the main queue, so no page code runs while GTK is still dispatching the key. The handlers use
 * separate histories because one Alt press can reach both with the same time and keycode, and a
 * shared history would make the second handler skip it.
 */
#include "app/shell/gtk/DesktopKeyMonitors.h"

#include "app/shell/gtk/WebKitBridgeView.h"

namespace corvelane {

namespace {

constexpr const char* kInstalledKey = "corvelane-key-monitors";

// The quick-capture panel's page handles its own undo.
bool isCapturePanelWindow(const AppEventBus& bus, GtkWidget* window) {
    // The cast gives null when there is no panel view or it is of another type, and the window
    // then counts as an ordinary one.
    auto panel = std::dynamic_pointer_cast<WebKitBridgeView>(bus.capturePanelView());
    if (!panel || !window) return false;
    return GTK_WIDGET(gtk_widget_get_root(GTK_WIDGET(panel->view()))) == window;
}

}  // namespace

DesktopKeyMonitors::DesktopKeyMonitors(std::shared_ptr<AppEventBus> bus, std::shared_ptr<MainQueue> mainQueue)
    : bus_(std::move(bus)), mainQueue_(std::move(mainQueue)) {}

void DesktopKeyMonitors::install(GtkWindow* window) {
    // The mark sits on the window itself, so a repeated call adds no second controller, even
    // through another monitors object.
    if (g_object_get_data(G_OBJECT(window), kInstalledKey)) return;
    g_object_set_data(G_OBJECT(window), kInstalledKey, GINT_TO_POINTER(1));
    GtkEventController* controller = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    // Both handlers receive a plain pointer to this object, which must therefore outlive the
    // window.
    g_signal_connect(controller, "key-pressed", G_CALLBACK(onKeyPressed), this);
    g_signal_connect(controller, "modifiers", G_CALLBACK(onModifiers), this);
    // The window takes ownership of the controller, so nothing here releases it.
    gtk_widget_add_controller(GTK_WIDGET(window), controller);
}

gboolean DesktopKeyMonitors::onKeyPressed(GtkEventControllerKey* controller, guint keyval, guint keycode,
                                          GdkModifierType state, gpointer data) {
    auto* self = static_cast<DesktopKeyMonitors*>(data);
    // WebKit hands the keys the page left unhandled back to GTK once the
    // web process has answered, which runs them through the window's
    // capture phase a second time: one press, one request.
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
    if (!self->presses_.firstSight(event ? gdk_event_get_time(event) : 0, keycode)) return FALSE;
    KeyPress press;
    // Lowering the key first makes Shift irrelevant to the character: Ctrl+Shift+Z arrives as "Z"
    // and is recorded as "z" with control and shift both true.
    press.character = static_cast<char32_t>(gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval)));
    press.control = (state & GDK_CONTROL_MASK) != 0;
    press.alt = (state & GDK_ALT_MASK) != 0;
    press.shift = (state & GDK_SHIFT_MASK) != 0;
    GtkWidget* window = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(controller));
    press.inCapturePanel = isCapturePanelWindow(*self->bus_, window);
    if (auto redo = undoRequestFor(press)) {
        // The queued work holds the bus weakly: if the bus goes before the hop runs, the request
        // is dropped.
        std::weak_ptr<AppEventBus> bus = self->bus_;
        const bool isRedo = *redo;
        self->mainQueue_->post([bus, isRedo] {
            if (auto live = bus.lock()) live->emitUndoRequest(isRedo);
        });
    }
    return FALSE;
}

gboolean DesktopKeyMonitors::onModifiers(GtkEventControllerKey* controller, GdkModifierType state, gpointer data) {
    auto* self = static_cast<DesktopKeyMonitors*>(data);
    // A replayed modifier press arriving after its own release would flip
    // the state back: replays are known by their event and skipped.
    GdkEvent* event = gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller));
    if (event && (gdk_event_get_event_type(event) == GDK_KEY_PRESS ||
                  gdk_event_get_event_type(event) == GDK_KEY_RELEASE)) {
        // The bit keeps a key's press and release apart even when they carry the same time:
        // keycode 64 is recorded as 64 when pressed and as 65600 when released.
        const std::uint32_t releaseBit = gdk_event_get_event_type(event) == GDK_KEY_RELEASE ? 0x10000u : 0u;
        if (!self->modifierEvents_.firstSight(gdk_event_get_time(event), gdk_key_event_get_keycode(event) | releaseBit)) {
            return FALSE;
        }
    }
    const bool held = (state & GDK_ALT_MASK) != 0;
    if (self->optionMemo_.change(held)) {
        std::weak_ptr<AppEventBus> bus = self->bus_;
        self->mainQueue_->post([bus, held] {
            if (auto live = bus.lock()) {
                live->emit("option_modifier_changed", nlohmann::json{{"held", held}}, AppEventBus::Target::main);
            }
        });
    }
    return FALSE;
}

}  // namespace corvelane
