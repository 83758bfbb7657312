// The core engine of a test program. A test program is its own root: it
// makes one engine over the build tree's resource bundle, on first use, and
// every suite in it borrows that one, as the program's parts borrow the
// program's. The engine is destroyed, its queue joined, when the test
// program ends. Any thread but the engine's queue.
#pragma once

#include "core/engine/CoreEngine.h"

#include <memory>

namespace corvelane::test {

std::shared_ptr<CoreEngine> testEngine();

}  // namespace corvelane::test
