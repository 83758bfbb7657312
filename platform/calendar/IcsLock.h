// The one lock every libical call of the process runs under. libical keeps
// process-wide state (its error state, the built-in time zones it loads on
// first use, its scratch buffers), so two threads may never be inside it at
// once, whichever store, provider or queue they come from. The calendar
// folder store takes the lock for each of its operations, from the folder
// read to the written file, so a save's check of the file and its write are
// never split by another save of the same process.
//
// Recursive: an operation may call another that locks too. Any thread.
#pragma once

#include <mutex>

namespace corvelane::platform::ics {

[[nodiscard]] std::unique_lock<std::recursive_mutex> lockLibical();

}  // namespace corvelane::platform::ics
