#include "platform/calendar/IcsLock.h"

namespace corvelane::platform::ics {

std::unique_lock<std::recursive_mutex> lockLibical() {
    // Never destroyed: a store may still be used while statics are torn down.
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return std::unique_lock<std::recursive_mutex>(*lock);
}

}  // namespace corvelane::platform::ics
