// One calendar event written in a note body, as the engine reads it. The
// store turns it into an event task; the note line writer rewrites its lines
// through the engine's canonical event line. Absent optional fields stay
// absent (never an empty default), and an absent field differs from an
// empty one in equality. Texts compare canonically (NFC).
// Plain value; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace corvelane {

struct NoteEventDraft {
    std::string title;
    std::string startAt;                 // a day key or a date-time text
    std::optional<std::string> dueAt;    // the end; an empty text counts as absent for callers
    bool allDay = false;
    std::optional<bool> explicitDate;    // absent counts as true for callers
    std::optional<std::string> layer;
    std::optional<std::string> recurrence;
    std::optional<std::int64_t> reminderOffsetMinutes;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::int64_t> line;
    std::optional<std::vector<std::int64_t>> lines;  // the exact lines a rewrite replaces
    std::optional<std::string> indent;

    // Throws DocumentDecodeError; `path` names the object in messages.
    static NoteEventDraft fromJSON(const nlohmann::json& value, const std::string& path = "");
    nlohmann::ordered_json toJSON() const;

    bool operator==(const NoteEventDraft& other) const;
};

}  // namespace corvelane
