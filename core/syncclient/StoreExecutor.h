// Where a sync run's store steps execute: on the thread or serial queue that
// owns the store connection. `run` hands the work over, waits for it and
// rethrows what it threw; the caller is never that owner itself. Network
// waits happen between store steps, on the caller's thread, so the store's
// owner keeps serving its own work meanwhile.
//
// Thread safety: `run` may be called from any thread but the owner's.
#pragma once

#include "platform/SerialQueue.h"

#include <functional>

namespace corvelane {

class StoreExecutor {
public:
    virtual ~StoreExecutor() = default;
    virtual void run(const std::function<void()>& work) = 0;
};

// The store is owned by a SerialQueue (the bridge's database queue, tests).
class SerialQueueStoreExecutor final : public StoreExecutor {
public:
    explicit SerialQueueStoreExecutor(SerialQueue& queue) : queue_(queue) {}
    void run(const std::function<void()>& work) override { queue_.sync(work); }

private:
    SerialQueue& queue_;
};

}  // namespace corvelane
