// The print channels' windows in GTK 4: a message dialog for alerts, native
// file choosers (the desktop portal where there is one) for the save panels,
// and a GtkPrintOperation that draws the PDF's pages for the print panel.
// Each is modal to the window `parent` answers at the time (none: a window
// of its own) and returns at once; answers come on the main context. A print
// operation that fails after its panel was shown reports in an alert too.
// The object must outlive the panels it opened (the program keeps one for
// its whole run). Main context only; GTK must be started. Not covered by the
// automated suites (they would have to click the panels); the channels'
// behaviour is tested through the port's fake.
#pragma once

#include "app/shell/print/PrintDialogPort.h"

#include <gtk/gtk.h>

#include <functional>

namespace corvelane {

class GtkPrintDialogs final : public PrintDialogPort {
public:
    explicit GtkPrintDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

    void showAlert(const std::string& title, const std::string& text) override;
    void chooseSaveLocation(SaveFileKind kind, const std::string& suggestedName,
                            std::function<void(std::optional<std::filesystem::path>)> chosen) override;
    bool runPrintOperation(PopplerDocument* document, const std::string& title) override;

private:
    GtkWindow* parent() const { return parent_ ? parent_() : nullptr; }
    std::function<GtkWindow*()> parent_;
};

}  // namespace corvelane
