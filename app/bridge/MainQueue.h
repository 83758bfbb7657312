// The main thread's queue, as the bridge reaches it: work handed over from
// other threads runs there later, in the order it was posted. The program
// posts to its GLib main context; tests use a queue they pump by hand.
//
// `post` may be called from any thread; the work runs on the main thread.
#pragma once

#include <functional>

namespace corvelane {

class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void post(std::function<void()> work) = 0;
};

}  // namespace corvelane
