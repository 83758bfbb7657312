/*
 * Runs the reading schedule on the GTK main loop with two one-shot sources, an idle source for a
 * new window's first read and a timeout for the next reload. Both end in readNow(), which shows
 * the timeline's first entry and sets the next timeout, so the chain keeps itself going until
 * cancelSchedule() breaks it. A source id of 0 means that none is pending.
 */
#include "widget/gtk/TodayWindowController.h"

#include "widget/TodayWidgetTexts.h"

#include <algorithm>

namespace corvelane {

namespace {

// Small like a widget, and resizable.
constexpr int defaultWidth = 320;
constexpr int defaultHeight = 360;

}  // namespace

TodayWindowController::TodayWindowController(CorvelaneTodayProvider provider, GtkApplication* application)
    : provider_(std::move(provider)), application_(application) {}

TodayWindowController::~TodayWindowController() {
    cancelSchedule();
    if (window_ != nullptr) {
        // Disconnected first, so that destroying the window does not call windowDestroyed() on a
        // controller that is being torn down.
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_window_destroy(window_);
    }
}

void TodayWindowController::activate() {
    if (window_ != nullptr) {
        readNow();
        gtk_window_present(window_);
        return;
    }
    GtkWidget* window = application_ != nullptr ? gtk_application_window_new(application_) : gtk_window_new();
    window_ = GTK_WINDOW(window);
    gtk_window_set_title(window_, TodayWidgetTexts::displayName);
    gtk_window_set_default_size(window_, defaultWidth, defaultHeight);
    gtk_window_set_resizable(window_, TRUE);
    gtk_window_set_child(window_, view_.widget());
    g_signal_connect(window, "destroy", G_CALLBACK(windowDestroyed), this);

    view_.show(provider_.placeholder());
    gtk_window_present(window_);
    // Read once the window is up, as a host shows a placeholder while it
    // waits for the first timeline.
    firstReadSource_ = g_idle_add(firstRead, this);
}

void TodayWindowController::readNow() {
    // An activate() that arrives before the idle read takes its place, so the snapshot is not read
    // twice.
    if (firstReadSource_ != 0) {
        g_source_remove(firstReadSource_);
        firstReadSource_ = 0;
    }
    CorvelaneTodayTimeline timeline = provider_.timeline();
    view_.show(timeline.entries.front());
    reloadAfter_ = timeline.reloadAfter;

    if (reloadSource_ != 0) g_source_remove(reloadSource_);
    // Rounded up, then held between one second and one day: 90.2 s becomes 91, a date already past
    // gives 1, and 30 hours gives 86400, after which the read simply schedules again.
    const auto wait = std::chrono::ceil<std::chrono::seconds>(timeline.reloadAfter - provider_.clock().now());
    const auto seconds = static_cast<guint>(std::clamp<long long>(wait.count(), 1, 24 * 60 * 60));
    scheduledWait_ = std::chrono::seconds(seconds);
    reloadSource_ = g_timeout_add_seconds(seconds, reloadDue, this);
}

gboolean TodayWindowController::firstRead(gpointer self) {
    auto* controller = static_cast<TodayWindowController*>(self);
    controller->firstReadSource_ = 0;
    controller->readNow();
    return G_SOURCE_REMOVE;
}

gboolean TodayWindowController::reloadDue(gpointer self) {
    auto* controller = static_cast<TodayWindowController*>(self);
    // Cleared before readNow(), which would otherwise remove the source now being dispatched; the
    // return value ends it.
    controller->reloadSource_ = 0;
    controller->readNow();
    return G_SOURCE_REMOVE;
}

void TodayWindowController::windowDestroyed(GtkWidget*, gpointer self) {
    auto* controller = static_cast<TodayWindowController*>(self);
    // With the pointer null, the next activate() builds a new window around the same view.
    controller->window_ = nullptr;
    controller->cancelSchedule();
}

// Leaves reloadAfter_ alone, so hasRead() stays true after the window closes.
void TodayWindowController::cancelSchedule() {
    if (firstReadSource_ != 0) g_source_remove(firstReadSource_);
    if (reloadSource_ != 0) g_source_remove(reloadSource_);
    firstReadSource_ = 0;
    reloadSource_ = 0;
    scheduledWait_.reset();
}

}  // namespace corvelane
