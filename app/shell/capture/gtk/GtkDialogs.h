// The page's native dialogs in GTK 4.8. The open panel runs outside the
// program's process (OutOfProcessDialogs: the desktop portal, else the
// program's own dialog process), so no chooser code lists folders in here.
// The alert is a GtkMessageDialog, modal to the given parent. Neither waits:
// each answers through its callback on the main context, and an alert
// destroyed unanswered (the program ending) answers false.
//
// Main thread only.
#pragma once

#include "app/shell/capture/DialogPort.h"
#include "platform/dialogs/OutOfProcessDialogs.h"

#include <gtk/gtk.h>

#include <functional>

namespace corvelane {

class GtkDialogs final : public DialogPort {
public:
    // The alert's buttons answer these response ids.
    static constexpr int kFirstButton = 1000;
    static constexpr int kSecondButton = 1001;

    // `parent` gives the window the dialogs belong to, or null; `outside`
    // shows the open panel and must outlive the object.
    GtkDialogs(std::function<GtkWindow*()> parent, dialogs::OutsideDialogs& outside)
        : parent_(std::move(parent)), outside_(outside) {}

    void runOpenPanel(const OpenRequest& request, Chosen chosen) override;
    void runAlert(const AlertRequest& request, Decided decided) override;

private:
    GtkWindow* parent() const { return parent_ ? parent_() : nullptr; }
    std::function<GtkWindow*()> parent_;
    dialogs::OutsideDialogs& outside_;
};

}  // namespace corvelane
