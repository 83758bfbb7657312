// How the note writes and the note derivations read a note body: through a
// core engine, with a day key for the relative dates the body may use.
//
// The engine is always the caller's (the write gateway's note hooks pass
// theirs); there is no process-wide one. Parsing may run on any thread but
// the engine's queue.
#pragma once

#include "core/engine/CoreEngine.h"
#include "core/engine/EngineNoteBody.h"

#include <ctime>
#include <optional>
#include <string>

namespace corvelane {

// "yyyy-MM-dd" of the instant in the process's current time zone
// (Gregorian calendar).
std::string localDateKey(std::time_t date);

// The parsed body; `today` when given, else the local day key of now.
// CoreEngineError passes through.
EngineNoteBody parseNoteBody(const std::string& markdown, const std::optional<std::string>& today,
                             CoreEngine& engine);

}  // namespace corvelane
