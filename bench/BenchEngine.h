// The core engine of a benchmark program. Each benchmark is its own root: it
// makes one engine over the build tree's resource bundle, on first use, and
// its set-up borrows it, as the program's parts borrow the program's. The
// engine is destroyed, its queue joined, when the benchmark ends.
#pragma once

#include "core/engine/CoreEngine.h"
#include "core/engine/CoreResourceBundle.h"

#include <memory>

namespace corvelane::bench {

inline std::shared_ptr<CoreEngine> benchEngine() {
    static const std::shared_ptr<CoreEngine> engine = std::make_shared<CoreEngine>(coreResourceBundle());
    return engine;
}

}  // namespace corvelane::bench
