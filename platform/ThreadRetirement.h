// Teardown that cannot run on the thread that needs it done: a thread
// cannot join itself, and an object that owns a thread cannot be destroyed
// on that thread. Such teardown is handed to the process's one retirement
// thread, which runs each piece in the order given, so every thread of the
// program keeps an owner that joins it and none is ever detached.
//
// The retirement thread starts on first use and is joined when the process
// ends normally, after the teardown handed to it has run. Teardown should
// be short: joining a thread that is finishing, freeing what it held.
//
// Why it is the process's, not an object a root owns and passes down: the
// teardown it takes arises where no owner is left to do it. A timer
// cancelled from inside its own tick, or a maintenance scheduler whose last
// reference goes inside its own pass, is by then reachable only from the
// very thread that must be joined; any root-owned joiner would have to be
// threaded into every such object and would still have to outlive all of
// them, which is what a process-lifetime object is. So this one object is
// kept, is never handed work that an owner could join itself, and is joined
// in turn when the process ends.
//
// Any thread.
#pragma once

#include <functional>

namespace corvelane::ThreadRetirement {

void retire(std::function<void()> teardown);

}  // namespace corvelane::ThreadRetirement
