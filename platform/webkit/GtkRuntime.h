// Starts GTK once per process for the layers that need it (offscreen web
// views). GTK needs a display even for views that are never shown; where
// there is none, startup fails instead of crashing later. Names the program
// first, so GTK and WebKit neither warn about a nameless application nor file
// their data under an empty name. Main thread only.
#pragma once

namespace corvelane::platform {

// True when GTK is (now) initialised; false when no display could be opened.
// Later calls return the first call's answer.
bool startGtk();

}  // namespace corvelane::platform
