/*
 * Converts a checklist line draft between JSON and its record, and compares two drafts. The three
 * functions have to cover the same fields, or a value would be lost in a round trip or ignored in
 * a comparison.
 */
#include "core/engine/NoteTaskLineDraft.h"

#include "core/engine/DocumentFields.h"
#include "core/base/Text.h"

namespace corvelane {

using namespace engine;

// A line that schedules nothing still needs the scheduledAt key, with an empty text; only dueAt
// and parentTitle may be left out.
NoteTaskLineDraft NoteTaskLineDraft::fromJSON(const nlohmann::json& value, const std::string& path) {
    requireObject(value, path);
    NoteTaskLineDraft draft;
    draft.title = requireText(value, "title", path);
    draft.done = requireBool(value, "done", path);
    draft.tags = requireTextList(value, "tags", path);
    draft.scheduledAt = requireText(value, "scheduledAt", path);
    draft.dueAt = optionalText(value, "dueAt", path);
    draft.parentTitle = optionalText(value, "parentTitle", path);
    draft.text = requireText(value, "text", path);
    draft.line = requireInteger(value, "line", path);
    draft.lines = requireIntegerList(value, "lines", path);
    draft.indent = requireText(value, "indent", path);
    return draft;
}

// Required fields are written even when empty, for example tags as [], because fromJSON demands
// their keys.
nlohmann::ordered_json NoteTaskLineDraft::toJSON() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["title"] = title;
    out["done"] = done;
    out["tags"] = tags;
    out["scheduledAt"] = scheduledAt;
    putOptional(out, "dueAt", dueAt);
    putOptional(out, "parentTitle", parentTitle);
    out["text"] = text;
    out["line"] = line;
    out["lines"] = lines;
    out["indent"] = indent;
    return out;
}

bool NoteTaskLineDraft::operator==(const NoteTaskLineDraft& other) const {
    return unicodeEquals(title, other.title) && done == other.done && textListsEqual(tags, other.tags) &&
           unicodeEquals(scheduledAt, other.scheduledAt) && textsEqual(dueAt, other.dueAt) &&
           textsEqual(parentTitle, other.parentTitle) && unicodeEquals(text, other.text) && line == other.line &&
           lines == other.lines && unicodeEquals(indent, other.indent);
}

}  // namespace corvelane
