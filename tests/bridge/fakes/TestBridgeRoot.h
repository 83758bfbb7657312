// What a test program lends every bridge it makes, as the desktop program's
// root does: one database queue for all of them and the test program's core
// engine (support/TestEngine.h). Both are made on first use and joined when
// the test program ends, the queue before the engine its work reads with.
// Any thread.
#pragma once

#include "app/bridge/ReactNativeBridge.h"
#include "platform/SerialQueue.h"
#include "support/TestEngine.h"

#include <memory>

namespace corvelane::test {

std::shared_ptr<SerialQueue> testDatabaseQueue();

// Puts the test program's database queue and engine into `services`, and
// the system clock, as the desktop program's root does.
void lendTestRoot(BridgeServices& services);

}  // namespace corvelane::test
