// The print channels' windows in GTK 4: a message dialog for alerts; the save
// panels and the print panel outside the program's process
// (OutOfProcessDialogs: the desktop portal's chooser, else the program's own
// dialog process, which also shows the print panel and prints the PDF with
// GtkPrintOperation). Each is modal to the window `parent` answers at the
// time (none: a window of its own) and returns at once; answers come on the
// main context. A print that fails after its panel was shown reports in an
// alert too.
// The object must outlive the panels it opened (the program keeps one for
// its whole run). Main context only; GTK must be started. Not covered by the
// automated suites (they would have to click the panels); the channels'
// behaviour is tested through the port's fake.
#pragma once

#include "app/shell/print/PrintDialogPort.h"
#include "platform/dialogs/OutOfProcessDialogs.h"

#include <gtk/gtk.h>

#include <functional>

namespace corvelane {

class GtkPrintDialogs final : public PrintDialogPort {
public:
    // `outside` shows the save and print panels (the program's, which must
    // outlive the object).
    GtkPrintDialogs(std::function<GtkWindow*()> parent, dialogs::OutsideDialogs& outside)
        : parent_(std::move(parent)), outside_(outside) {}

    void showAlert(const std::string& title, const std::string& text) override;
    void chooseSaveLocation(SaveFileKind kind, const std::string& suggestedName,
                            std::function<void(std::optional<std::filesystem::path>)> chosen) override;
    bool runPrintOperation(PopplerDocument* document, const std::string& pdf, const std::string& title) override;

private:
    GtkWindow* parent() const { return parent_ ? parent_() : nullptr; }
    std::function<GtkWindow*()> parent_;
    dialogs::OutsideDialogs& outside_;
};

}  // namespace corvelane
