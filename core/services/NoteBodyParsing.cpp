#include "core/services/NoteBodyParsing.h"

#include "core/base/TimeText.h"

#include <atomic>

namespace corvelane {

namespace {

std::atomic<CoreEngine*> overridingEngine{nullptr};

}  // namespace

std::string localDateKey(std::time_t date) {
    // The process's time zone may have been changed since the last
    // conversion (TZ set at run time); localtime_r alone does not look again.
    ::tzset();
    return localDayKey(date);
}

CoreEngine& noteEngine() {
    CoreEngine* engine = overridingEngine.load();
    return engine ? *engine : CoreEngine::shared();
}

EngineNoteBody parseNoteBody(const std::string& markdown, const std::optional<std::string>& today) {
    return noteEngine().parseNoteBody(markdown, today ? *today : localDateKey(std::time(nullptr)));
}

ScopedNoteEngine::ScopedNoteEngine(CoreEngine& engine) : previous_(overridingEngine.exchange(&engine)) {}

ScopedNoteEngine::~ScopedNoteEngine() { overridingEngine.store(previous_); }

}  // namespace corvelane
