#include "core/services/NoteBodyParsing.h"

#include "core/base/TimeText.h"

namespace corvelane {

std::string localDateKey(std::time_t date) {
    // The process's time zone may have been changed since the last
    // conversion (TZ set at run time); localtime_r alone does not look again.
    ::tzset();
    return localDayKey(date);
}

EngineNoteBody parseNoteBody(const std::string& markdown, const std::optional<std::string>& today,
                             CoreEngine& engine) {
    return engine.parseNoteBody(markdown, today ? *today : localDateKey(std::time(nullptr)));
}

}  // namespace corvelane
