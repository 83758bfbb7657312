// How the note writes and the note derivations read a note body: through a
// core engine, with a day key for the relative dates the body may use.
//
// The engine and the day are always the caller's (the write gateway's note
// hooks pass theirs, the day of the gateway's clock); there is no
// process-wide engine and no reading of the system time here. Parsing may
// run on any thread but the engine's queue.
#pragma once

#include "core/engine/CoreEngine.h"
#include "core/engine/EngineNoteBody.h"

#include <ctime>
#include <string>

namespace corvelane {

// "yyyy-MM-dd" of the instant in the process's current time zone
// (Gregorian calendar).
std::string localDateKey(std::time_t date);
// The day key that relative dates in a body are read against: the local day
// of `now`, a clock's UTC time text ("yyyy-MM-ddTHH:mm:ssZ");
// std::logic_error when it is not one.
std::string localDateKeyOf(const std::string& now);

// The parsed body, relative dates read against the day key `today`.
// CoreEngineError passes through.
EngineNoteBody parseNoteBody(const std::string& markdown, const std::string& today, CoreEngine& engine);

}  // namespace corvelane
