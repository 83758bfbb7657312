/*
 * Converts the draft and patch records to and from JSON, field by field. Reading goes through a
 * RecordFieldReader built on the node and its path, which throws at the first bad field, so the
 * order of the reads decides which fault is reported. Writing puts the required fields into an
 * ordered object and lets writeOptional add those that hold a value. Two templates at the end wrap
 * both directions for JSON text. A key must be spelled the same in a record's fromJSON and toJSON,
 * or its value is lost or refused on the way back.
 */
#include "app/sources/agent/AgentDraftRecords.h"

#include "app/sources/agent/AgentRecordFields.h"
#include "core/base/CanonicalJSON.h"
#include "core/base/JSONText.h"

namespace corvelane {

using agent::RecordFieldReader;
using agent::writeOptional;

AgentDraftTask AgentDraftTask::fromJSON(const nlohmann::json& node, const std::string& path) {
    RecordFieldReader reader(node, path);
    AgentDraftTask task;
    task.title = reader.requiredText("title");
    task.confidence = reader.optionalText("confidence");
    task.selected = reader.optionalBool("selected");
    task.reason = reader.optionalText("reason");
    task.listName = reader.optionalText("listName");
    return task;
}

nlohmann::ordered_json AgentDraftTask::toJSON() const {
    nlohmann::ordered_json object = {{"title", title}};
    writeOptional(object, "confidence", confidence);
    // Presence is tested, not truth: an optional holding false is written as false, and only an
    // empty one is left out.
    writeOptional(object, "selected", selected);
    writeOptional(object, "reason", reason);
    writeOptional(object, "listName", listName);
    return object;
}

AgentNoteDraft AgentNoteDraft::fromJSON(const nlohmann::json& node, const std::string& path) {
    RecordFieldReader reader(node, path);
    AgentNoteDraft draft;
    draft.id = reader.requiredText("id");
    draft.title = reader.requiredText("title");
    draft.summary = reader.requiredText("summary");
    draft.sourceText = reader.requiredText("sourceText");
    // Each element is decoded with its own path, so a second task without a title fails as
    // "tasks[1].title". One bad task makes the whole draft fail.
    draft.tasks = reader.requiredList<AgentDraftTask>("tasks");
    draft.createdAt = reader.requiredText("createdAt");
    draft.bodyMarkdown = reader.optionalText("bodyMarkdown");
    return draft;
}

nlohmann::ordered_json AgentNoteDraft::toJSON() const {
    // Starts as an array on purpose: a default JSON value is null, and with no tasks it would stay
    // null, which requiredList refuses when the draft is read back.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& task : tasks) list.push_back(task.toJSON());
    nlohmann::ordered_json object = {{"id", id},         {"title", title},          {"summary", summary},
                                     {"sourceText", sourceText}, {"tasks", std::move(list)}, {"createdAt", createdAt}};
    writeOptional(object, "bodyMarkdown", bodyMarkdown);
    return object;
}

// Only "op" must be present, and its text is not compared with any set of names. Which other
// fields go with a given op is not checked here, so code that applies a patch has to test each
// optional itself.
AgentDraftPatch AgentDraftPatch::fromJSON(const nlohmann::json& node, const std::string& path) {
    RecordFieldReader reader(node, path);
    AgentDraftPatch patch;
    patch.op = reader.requiredText("op");
    patch.draftId = reader.optionalText("draftId");
    patch.field = reader.optionalText("field");
    patch.replacement = reader.optionalText("replacement");
    // Only the number's type and 64-bit range are checked. No task list is at hand here, so -1
    // decodes as well as 0, and the index needs a bounds check before use.
    patch.taskIndex = reader.optionalInteger("taskIndex");
    patch.taskTitle = reader.optionalText("taskTitle");
    patch.targetListId = reader.optionalText("targetListId");
    patch.targetListName = reader.optionalText("targetListName");
    patch.selected = reader.optionalBool("selected");
    patch.materialId = reader.optionalText("materialId");
    return patch;
}

nlohmann::ordered_json AgentDraftPatch::toJSON() const {
    nlohmann::ordered_json object = {{"op", op}};
    writeOptional(object, "draftId", draftId);
    writeOptional(object, "field", field);
    writeOptional(object, "replacement", replacement);
    // An index of 0 is a value like any other and is written.
    writeOptional(object, "taskIndex", taskIndex);
    writeOptional(object, "taskTitle", taskTitle);
    writeOptional(object, "targetListId", targetListId);
    writeOptional(object, "targetListName", targetListName);
    writeOptional(object, "selected", selected);
    writeOptional(object, "materialId", materialId);
    return object;
}

AgentTaskPatch AgentTaskPatch::fromJSON(const nlohmann::json& node, const std::string& path) {
    RecordFieldReader reader(node, path);
    AgentTaskPatch patch;
    patch.op = reader.requiredText("op");
    patch.taskId = reader.requiredText("taskId");
    // Two checks in turn: a missing, null or non-text status fails inside requiredText, and a text
    // that names no TaskStatus fails on the next line. The struct's default of open therefore
    // never stands in for a bad status.
    auto status = taskStatusFromRawValue(reader.requiredText("status"));
    if (!status) throw JSONDecodingError::typeMismatch(reader.pathOf("status"));
    patch.status = *status;
    patch.taskTitle = reader.optionalText("taskTitle");
    return patch;
}

// The status is written through toRawValue, the counterpart of the taskStatusFromRawValue used in
// reading.
nlohmann::ordered_json AgentTaskPatch::toJSON() const {
    nlohmann::ordered_json object = {{"op", op}, {"taskId", taskId}, {"status", toRawValue(status)}};
    writeOptional(object, "taskTitle", taskTitle);
    return object;
}

// The empty path marks the root, so faults are named "op" or "tasks[0].title" with no leading full
// stop. Parsing comes first, so text that is not JSON fails before any field is looked at.
template <typename Record>
Record decodeAgentRecord(const std::string& text) {
    return Record::fromJSON(parseJSONText(text), std::string());
}

template <typename Record>
std::string encodeAgentRecord(const Record& record) {
    return canonicalJSON(record.toJSON());
}

// The template bodies are visible only in this source file, so each record type used elsewhere
// needs its two instantiations here; a new record without them compiles against the header but
// does not link.
template AgentDraftTask decodeAgentRecord<AgentDraftTask>(const std::string&);
template AgentNoteDraft decodeAgentRecord<AgentNoteDraft>(const std::string&);
template AgentDraftPatch decodeAgentRecord<AgentDraftPatch>(const std::string&);
template AgentTaskPatch decodeAgentRecord<AgentTaskPatch>(const std::string&);
template std::string encodeAgentRecord<AgentDraftTask>(const AgentDraftTask&);
template std::string encodeAgentRecord<AgentNoteDraft>(const AgentNoteDraft&);
template std::string encodeAgentRecord<AgentDraftPatch>(const AgentDraftPatch&);
template std::string encodeAgentRecord<AgentTaskPatch>(const AgentTaskPatch&);

}  // namespace corvelane
