/*
 * Converts a note body between its document and its records, leaving each event and task line to
 * its own type and passing down a path that names the element.
 */
#include "core/engine/EngineNoteBody.h"

#include "core/engine/DocumentFields.h"

namespace corvelane {

using namespace engine;

EngineNoteBody EngineNoteBody::fromJSON(const nlohmann::json& value, const std::string& path) {
    requireObject(value, path);
    EngineNoteBody body;
    const Json& events = requireList(value, "events", path);
    body.events.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        // With path data, the second event is read as data.events[1], so a fault inside it names
        // that event.
        body.events.push_back(NoteEventDraft::fromJSON(events[i], elementPath(childPath(path, "events"), i)));
    }
    const Json& taskLines = requireList(value, "taskLines", path);
    body.taskLines.reserve(taskLines.size());
    for (std::size_t i = 0; i < taskLines.size(); ++i) {
        body.taskLines.push_back(
            NoteTaskLineDraft::fromJSON(taskLines[i], elementPath(childPath(path, "taskLines"), i)));
    }
    body.inlineTags = requireTextList(value, "inlineTags", path);
    return body;
}

nlohmann::ordered_json EngineNoteBody::toJSON() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // Created before the loop so that an empty list is written as [], which fromJSON requires; a
    // missing or null key would be refused.
    out["events"] = nlohmann::ordered_json::array();
    for (const auto& event : events) out["events"].push_back(event.toJSON());
    out["taskLines"] = nlohmann::ordered_json::array();
    for (const auto& taskLine : taskLines) out["taskLines"].push_back(taskLine.toJSON());
    out["inlineTags"] = inlineTags;
    return out;
}

// Order counts in all three lists. Tags go through textListsEqual because the vector's own ==
// would compare bytes.
bool EngineNoteBody::operator==(const EngineNoteBody& other) const {
    return events == other.events && taskLines == other.taskLines && textListsEqual(inlineTags, other.inlineTags);
}

}  // namespace corvelane
