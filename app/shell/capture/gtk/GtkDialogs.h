// The page's native dialogs in GTK 4.8: the open panel is a
// GtkFileChooserNative (a portal where there is one), the alert a
// GtkMessageDialog; both modal to the given parent and run in a nested main
// loop, so the call returns once the user has closed them. The bridge's
// intake is held meanwhile by the channel handlers.
//
// Main thread only.
#pragma once

#include "app/shell/capture/DialogPort.h"

#include <gtk/gtk.h>

#include <functional>

namespace corvelane {

class GtkDialogs final : public DialogPort {
public:
    // The alert's buttons answer these response ids.
    static constexpr int kFirstButton = 1000;
    static constexpr int kSecondButton = 1001;

    // `parent` gives the window the dialogs belong to, or null.
    explicit GtkDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

    std::optional<std::vector<std::string>> runOpenPanel(const OpenRequest& request) override;
    bool runAlert(const AlertRequest& request) override;

private:
    GtkWindow* parent() const { return parent_ ? parent_() : nullptr; }
    std::function<GtkWindow*()> parent_;
};

}  // namespace corvelane
