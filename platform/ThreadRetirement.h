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
// Any thread.
#pragma once

#include <functional>

namespace corvelane::ThreadRetirement {

void retire(std::function<void()> teardown);

}  // namespace corvelane::ThreadRetirement
