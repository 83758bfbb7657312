// The dialog process itself: when the program is started with
// kDialogProcessOption (by DialogProcess, never by a user), it reads one
// request from its standard input, shows GTK's file chooser or print panel
// on its display, made transient for the program's window, writes the answer
// on its standard output and ends. A print request's PDF comes on descriptor
// 3; the process prints it itself once the user has pressed Print. It ends
// without an answer as soon as its input closes (the program cancelled, or
// is gone), except while it prints. It opens nothing of the program's: no
// store, no settings, no bus name.
#pragma once

#include "platform/dialogs/DialogRequest.h"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::dialogs {

using DialogAnswered = std::function<void(const nlohmann::json& answer)>;

// The dialog process's file chooser for `request`: GTK's, modal, transient
// for the named parent window, not yet shown. `answered` gets the answer
// document (DialogRequest.h) once the user has closed it; the caller
// destroys the window. GTK must be started.
GtkWindow* makeChooserWindow(const FileChooserRequest& request, const std::string& parentWindow,
                             DialogAnswered answered);

// The exit status when `arguments` (the whole command line) ask for the
// dialog process, which has then run; absent otherwise.
std::optional<int> runDialogProcessIfAsked(const std::vector<std::string>& arguments);

}  // namespace corvelane::dialogs
