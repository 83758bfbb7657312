#include "app/shell/gtk/GLibMainQueue.h"

#include <glib.h>

namespace corvelane {

namespace {

gboolean runOnce(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void dropWork(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void GLibMainQueue::post(std::function<void()> work) {
    // An idle source of default priority: sources of one priority are
    // dispatched in the order they were attached, which keeps posting order.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runOnce, new std::function<void()>(std::move(work)), dropWork);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

}  // namespace corvelane
