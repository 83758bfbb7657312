// How the note writes and the note derivations read a note body: through the
// core engine, with a day key for the relative dates the body may use.
//
// The engine is CoreEngine::shared() unless a ScopedNoteEngine is alive; the
// seam exists so that tests can run the note writes against an engine that
// fails, while everything else uses the shared one. Installing and removing
// an override is not synchronised with parsing: tests do it while no note
// write runs. Parsing itself may run on any thread but the engine's queue.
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

// The engine that note bodies are parsed with.
CoreEngine& noteEngine();

// The parsed body; `today` when given, else the local day key of now.
// CoreEngineError passes through.
EngineNoteBody parseNoteBody(const std::string& markdown, const std::optional<std::string>& today = std::nullopt);

class ScopedNoteEngine {
public:
    explicit ScopedNoteEngine(CoreEngine& engine);
    ~ScopedNoteEngine();
    ScopedNoteEngine(const ScopedNoteEngine&) = delete;
    ScopedNoteEngine& operator=(const ScopedNoteEngine&) = delete;

private:
    CoreEngine* previous_;
};

}  // namespace corvelane
