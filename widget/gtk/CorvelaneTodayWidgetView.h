// The Today widget's view of one entry: a vertical stack, padded, aligned to
// the leading edge, holding the heading "今日任务" in the heading style and
// then one single-line, ellipsized label per task title in the file's order,
// or the placeholder line for an entry without a snapshot. Titles are set as
// plain text, never as markup. Rows that do not fit are clipped: the stack
// sits in a scrolled window whose height does not follow its content and
// that shows no scroll bar and ignores the scroll wheel, as a widget host's
// layout would cut the list.
//
// The view holds its own reference to its root widget, so it stays usable
// after its window is gone. GTK main thread only.
#pragma once

#include "platform/glib/GObjectOwner.h"
#include "widget/CorvelaneTodayProvider.h"

#include <gtk/gtk.h>

namespace corvelane {

class CorvelaneTodayWidgetView {
public:
    CorvelaneTodayWidgetView();
    ~CorvelaneTodayWidgetView();
    CorvelaneTodayWidgetView(const CorvelaneTodayWidgetView&) = delete;
    CorvelaneTodayWidgetView& operator=(const CorvelaneTodayWidgetView&) = delete;

    // Replaces every row below the heading.
    void show(const CorvelaneTodayEntry& entry);

    // The widget to place in a window.
    GtkWidget* widget() const { return root_.get(); }
    // The stack itself: the heading label first, then one label per row.
    GtkWidget* stack() const { return stack_; }

private:
    platform::GObjectOwner<GtkWidget> root_;
    GtkWidget* stack_;
};

}  // namespace corvelane
