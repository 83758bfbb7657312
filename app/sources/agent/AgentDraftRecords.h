// The shapes in which the agent assistant's proposals are held: a note draft
// with suggested tasks, an edit of such a draft, and a change to an existing
// task, each with its JSON form (lower camel case keys).
//
// Reading: the value must be an object; a required key must hold its JSON
// type (null or missing fails); an optional key that is missing or null
// leaves the field empty, any other type fails; a boolean is never a number;
// "taskIndex" takes only integral numbers in the signed 64-bit range; unknown
// keys are ignored. The first field at fault is named in the
// JSONDecodingError, and no partial record comes out.
// Writing: required fields always, optional fields only when they hold a
// value (never null), "tasks" always, also when empty.
// Plain values; any thread.
#pragma once

#include "core/store/Records.h"
#include "core/base/JSONDecodingError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

struct AgentDraftTask {
    std::string title;
    std::optional<std::string> confidence;
    std::optional<bool> selected;
    std::optional<std::string> reason;
    std::optional<std::string> listName;

    bool operator==(const AgentDraftTask&) const = default;
    static AgentDraftTask fromJSON(const nlohmann::json& node, const std::string& path);
    nlohmann::ordered_json toJSON() const;
};

struct AgentNoteDraft {
    std::string id;
    std::string title;
    std::string summary;
    std::string sourceText;
    std::vector<AgentDraftTask> tasks;
    // Free text; neither parsed nor checked.
    std::string createdAt;
    std::optional<std::string> bodyMarkdown;

    bool operator==(const AgentNoteDraft&) const = default;
    static AgentNoteDraft fromJSON(const nlohmann::json& node, const std::string& path);
    nlohmann::ordered_json toJSON() const;
};

struct AgentDraftPatch {
    std::string op;
    std::optional<std::string> draftId;
    std::optional<std::string> field;
    std::optional<std::string> replacement;
    std::optional<std::int64_t> taskIndex;
    std::optional<std::string> taskTitle;
    std::optional<std::string> targetListId;
    std::optional<std::string> targetListName;
    std::optional<bool> selected;
    std::optional<std::string> materialId;

    bool operator==(const AgentDraftPatch&) const = default;
    static AgentDraftPatch fromJSON(const nlohmann::json& node, const std::string& path);
    nlohmann::ordered_json toJSON() const;
};

struct AgentTaskPatch {
    std::string op;
    std::string taskId;
    TaskStatus status = TaskStatus::open;
    std::optional<std::string> taskTitle;

    bool operator==(const AgentTaskPatch&) const = default;
    static AgentTaskPatch fromJSON(const nlohmann::json& node, const std::string& path);
    nlohmann::ordered_json toJSON() const;
};

// JSON text in and out (UTF-8). Reading throws JSONDecodingError
// (dataCorrupted for text that is not JSON).
template <typename Record>
Record decodeAgentRecord(const std::string& text);
template <typename Record>
std::string encodeAgentRecord(const Record& record);

}  // namespace corvelane
