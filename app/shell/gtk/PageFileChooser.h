// The file chooser of the page's <input type=file>: WebKit's own would run
// GTK's chooser inside the program (see platform/dialogs/DialogRequest.h for
// why none may), so the view's request goes to the program's outside
// dialogs (OutOfProcessDialogs) and the chosen files come back to the page;
// a cancel, or the program ending, cancels the request. `dialogs` must
// outlive the view.
//
// Main thread only.
#pragma once

#include "platform/dialogs/OutOfProcessDialogs.h"

#include <webkit/webkit.h>

namespace corvelane {

void chooseFilesOutsideTheProcess(WebKitWebView* view, dialogs::OutsideDialogs& dialogs);

}  // namespace corvelane
