// What the engine read from one line typed into quick capture: the title
// left over, the tags, a due day and time, and the spans it recognised.
// `fromEngine` makes the draft the application acts on: it keeps the
// engine's fields but composes `dueAt` itself from `dueDate` and `dueTime`,
// so a task's due time never depends on what the script put there.
// `summary` is the one-line description shown beside the capture field.
// Texts compare canonically (NFC). Plain values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace corvelane {

struct InlineTaskHighlight {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string kind;
    std::string text;

    static InlineTaskHighlight fromJSON(const nlohmann::json& value, const std::string& path = "");
    nlohmann::ordered_json toJSON() const;

    bool operator==(const InlineTaskHighlight& other) const;
};

struct InlineTaskDraft {
    std::string title;
    std::vector<std::string> tags;
    std::string dueDate;  // a day key, or empty
    std::string dueTime;  // "HH:mm", or empty
    std::optional<std::string> dueAt;
    std::optional<std::vector<InlineTaskHighlight>> highlights;

    static InlineTaskDraft fromEngine(const InlineTaskDraft& engine);

    std::string summary() const;

    static InlineTaskDraft fromJSON(const nlohmann::json& value, const std::string& path = "");
    nlohmann::ordered_json toJSON() const;

    bool operator==(const InlineTaskDraft& other) const;
};

}  // namespace corvelane
