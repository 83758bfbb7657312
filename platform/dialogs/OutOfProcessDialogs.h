// Every file chooser and print panel the program shows, run outside its
// process (see DialogRequest.h for why): a file chooser through the desktop
// portal where the session bus has one, else, and whenever the portal fails
// to show it, in the program's own dialog process; the print panel always in
// the dialog process, which also prints.
//
// Each dialog answers exactly once, on the main context, never within the
// call that opened it: the choice, or absent for a cancel. `cancelAll`
// answers every open one as cancelled at once and closes it (the program
// ending); a print already under way goes on in its process.
//
// Main context only; GTK must be started. The program's root makes one and
// keeps it for its whole run; whatever opens dialogs borrows it.
#pragma once

#include "platform/dialogs/DialogRequest.h"

#include <gtk/gtk.h>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::dialogs {

// What the program's dialog code asks for; tests put a recording one in.
class OutsideDialogs {
public:
    using Chosen = std::function<void(std::optional<std::vector<std::string>> paths)>;
    using Printed = std::function<void(PrintOutcome outcome)>;

    virtual ~OutsideDialogs() = default;
    // `parent` (or null) is the window the dialog belongs to; it is held
    // until the dialog has answered.
    virtual void chooseFiles(GtkWindow* parent, FileChooserRequest request, Chosen chosen) = 0;
    // The print panel, and the printing, of the request's PDF. A process
    // that ends without saying how counts as failed.
    virtual void print(GtkWindow* parent, PrintRequest request, Printed printed) = 0;
};

class OutOfProcessDialogs final : public OutsideDialogs {
public:
    struct Open;

    void chooseFiles(GtkWindow* parent, FileChooserRequest request, Chosen chosen) override;
    void print(GtkWindow* parent, PrintRequest request, Printed printed) override;

    void cancelAll();
    std::size_t openCount() const { return open_.size(); }

    // Called by an open dialog once it has answered.
    void forget(const Open* done);

private:
    std::shared_ptr<Open> begin(GtkWindow* parent);

    std::list<std::shared_ptr<Open>> open_;
};

}  // namespace corvelane::dialogs
