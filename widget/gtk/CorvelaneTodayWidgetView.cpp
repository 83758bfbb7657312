#include "widget/gtk/CorvelaneTodayWidgetView.h"

#include "widget/TodayWidgetTexts.h"

namespace corvelane {

namespace {

// GTK's own default padding and spacing of a small box of text.
constexpr int padding = 12;
constexpr int spacing = 6;

GtkWidget* rowLabel(const char* text) {
    GtkWidget* label = gtk_label_new(nullptr);
    // gtk_label_set_text never reads markup or mnemonics: "<b>", "&" and "%s"
    // show as typed.
    gtk_label_set_text(GTK_LABEL(label), text);
    gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_widget_set_halign(label, GTK_ALIGN_FILL);
    return label;
}

gboolean swallowScroll(GtkEventControllerScroll*, double, double, gpointer) { return TRUE; }

}  // namespace

CorvelaneTodayWidgetView::CorvelaneTodayWidgetView() {
    stack_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, spacing);
    gtk_widget_set_margin_top(stack_, padding);
    gtk_widget_set_margin_bottom(stack_, padding);
    gtk_widget_set_margin_start(stack_, padding);
    gtk_widget_set_margin_end(stack_, padding);
    gtk_widget_set_valign(stack_, GTK_ALIGN_START);
    gtk_widget_set_halign(stack_, GTK_ALIGN_FILL);

    GtkWidget* heading = rowLabel(TodayWidgetTexts::heading);
    gtk_widget_add_css_class(heading, "heading");
    gtk_box_append(GTK_BOX(stack_), heading);

    root_ = platform::GObjectOwner<GtkWidget>::sink(gtk_scrolled_window_new());
    GtkWidget* root = root_.get();
    // Horizontally the labels ellipsize to the width; vertically the list may
    // be longer than the window and is cut, with no bar to scroll it.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(root), GTK_POLICY_NEVER, GTK_POLICY_EXTERNAL);
    gtk_scrolled_window_set_kinetic_scrolling(GTK_SCROLLED_WINDOW(root), FALSE);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(root), stack_);
    GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
    gtk_event_controller_set_propagation_phase(scroll, GTK_PHASE_CAPTURE);
    g_signal_connect(scroll, "scroll", G_CALLBACK(swallowScroll), nullptr);
    gtk_widget_add_controller(root, scroll);
}

CorvelaneTodayWidgetView::~CorvelaneTodayWidgetView() = default;

void CorvelaneTodayWidgetView::show(const CorvelaneTodayEntry& entry) {
    GtkWidget* heading = gtk_widget_get_first_child(stack_);
    while (GtkWidget* row = gtk_widget_get_next_sibling(heading)) gtk_box_remove(GTK_BOX(stack_), row);

    if (!entry.snapshot) {
        gtk_box_append(GTK_BOX(stack_), rowLabel(TodayWidgetTexts::placeholder));
        return;
    }
    for (const auto& task : entry.snapshot->tasks) {
        gtk_box_append(GTK_BOX(stack_), rowLabel(task.title.c_str()));
    }
}

}  // namespace corvelane
