// How the note writes and the note derivations read a note body: through a
// core engine, with a day key for the relative dates the body may use.
//
// The engine is the one the caller passes (the write gateway's note hooks
// pass theirs); without one it is the process-wide CoreEngine::shared().
// Parsing may run on any thread but the engine's queue.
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

// The engine that note bodies are parsed with when no other is given: the
// process-wide one.
CoreEngine& noteEngine();

// The parsed body; `today` when given, else the local day key of now.
// CoreEngineError passes through.
EngineNoteBody parseNoteBody(const std::string& markdown, const std::optional<std::string>& today = std::nullopt,
                             CoreEngine& engine = noteEngine());

}  // namespace corvelane
