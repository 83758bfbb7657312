// One checklist line of a note body, as the engine reads it. The store makes
// or updates the extracted task from it; the note line writer replaces
// exactly `lines` when the task changes, keeping `indent`.
// Every field but `dueAt` and `parentTitle` is required in the document.
// Texts compare canonically (NFC). Plain value; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace corvelane {

struct NoteTaskLineDraft {
    std::string title;
    bool done = false;
    std::vector<std::string> tags;
    std::string scheduledAt;  // empty: the line schedules nothing
    std::optional<std::string> dueAt;
    std::optional<std::string> parentTitle;
    std::string text;         // the line's own text after the checkbox
    std::int64_t line = 0;
    std::vector<std::int64_t> lines;
    std::string indent;

    static NoteTaskLineDraft fromJSON(const nlohmann::json& value, const std::string& path = "");
    nlohmann::ordered_json toJSON() const;

    bool operator==(const NoteTaskLineDraft& other) const;
};

}  // namespace corvelane
