// The Today window and its reading schedule, standing in for a widget host.
//
// The first activate() opens the window showing the placeholder entry and
// reads the snapshot as soon as the main loop is idle; from then on the
// window shows what was read. Each later activate() (the program started a
// second time) reads again at once. Every read is a provider timeline: its
// one entry is shown and the next read is set for the timeline's reload date,
// replacing any read set before. Nothing watches the file.
//
// Closing the window cancels the schedule, and so does destroying the
// controller (which also closes its window). GTK main thread only.
#pragma once

#include "widget/CorvelaneTodayProvider.h"
#include "widget/gtk/CorvelaneTodayWidgetView.h"

#include <gtk/gtk.h>

#include <chrono>
#include <optional>

namespace corvelane {

class TodayWindowController {
public:
    // `application` may be null (tests); with one, the window belongs to it.
    TodayWindowController(CorvelaneTodayProvider provider, GtkApplication* application);
    ~TodayWindowController();
    TodayWindowController(const TodayWindowController&) = delete;
    TodayWindowController& operator=(const TodayWindowController&) = delete;

    void activate();
    void readNow();

    // Null before the first activate() and after the window was closed.
    GtkWindow* window() const { return window_; }
    const CorvelaneTodayWidgetView& view() const { return view_; }
    bool hasRead() const { return reloadAfter_.has_value(); }
    // The reload date of the last read, and the wait the main loop was given
    // for it (whole seconds, at least one).
    std::optional<TodayDate> reloadAfter() const { return reloadAfter_; }
    std::optional<std::chrono::seconds> scheduledWait() const { return scheduledWait_; }

private:
    static gboolean firstRead(gpointer self);
    static gboolean reloadDue(gpointer self);
    static void windowDestroyed(GtkWidget* window, gpointer self);
    void cancelSchedule();

    CorvelaneTodayProvider provider_;
    GtkApplication* application_;
    CorvelaneTodayWidgetView view_;
    GtkWindow* window_ = nullptr;
    guint firstReadSource_ = 0;
    guint reloadSource_ = 0;
    std::optional<TodayDate> reloadAfter_;
    std::optional<std::chrono::seconds> scheduledWait_;
};

}  // namespace corvelane
