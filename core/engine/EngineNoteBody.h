// The engine's reading of one note body: its events, its checklist lines and
// the tags written anywhere in it, each list in the engine's order. All three
// keys are required in the document. Plain value; any thread.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/engine/NoteEventDraft.h"
#include "core/engine/NoteTaskLineDraft.h"

namespace corvelane {

struct EngineNoteBody {
    std::vector<NoteEventDraft> events;
    std::vector<NoteTaskLineDraft> taskLines;
    std::vector<std::string> inlineTags;

    static EngineNoteBody fromJSON(const nlohmann::json& value, const std::string& path = "");
    nlohmann::ordered_json toJSON() const;

    bool operator==(const EngineNoteBody& other) const;
};

}  // namespace corvelane
