#include "core/services/NoteBodyParsing.h"

#include "core/base/TimeText.h"

#include <stdexcept>

namespace corvelane {

std::string localDateKey(std::time_t date) {
    // The process's time zone may have been changed since the last
    // conversion (TZ set at run time); localtime_r alone does not look again.
    ::tzset();
    return localDayKey(date);
}

std::string localDateKeyOf(const std::string& now) {
    const auto seconds = parseUTCTimeText(now);
    if (!seconds) throw std::logic_error("A clock answered a time that is not a UTC time text: " + now);
    return localDateKey(*seconds);
}

EngineNoteBody parseNoteBody(const std::string& markdown, const std::string& today, CoreEngine& engine) {
    return engine.parseNoteBody(markdown, today);
}

}  // namespace corvelane
