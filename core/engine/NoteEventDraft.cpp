/*
 * Converts an event draft between JSON and its record, and compares two drafts. The fields are
 * written out in fromJSON, toJSON and operator==, and the direct reader of a reply fills the same
 * ones, so a new field has to be added in all of these places.
 */
#include "core/engine/NoteEventDraft.h"

#include "core/engine/DocumentFields.h"
#include "core/base/Text.h"

namespace corvelane {

using namespace engine;

// A helper that throws leaves the caller with no draft at all, never a half-read one.
NoteEventDraft NoteEventDraft::fromJSON(const nlohmann::json& value, const std::string& path) {
    requireObject(value, path);
    NoteEventDraft draft;
    draft.title = requireText(value, "title", path);
    draft.startAt = requireText(value, "startAt", path);
    draft.dueAt = optionalText(value, "dueAt", path);
    draft.allDay = requireBool(value, "allDay", path);
    draft.explicitDate = optionalBool(value, "explicitDate", path);
    draft.layer = optionalText(value, "layer", path);
    draft.recurrence = optionalText(value, "recurrence", path);
    draft.reminderOffsetMinutes = optionalInteger(value, "reminderOffsetMinutes", path);
    draft.tags = optionalTextList(value, "tags", path);
    draft.line = optionalInteger(value, "line", path);
    draft.lines = optionalIntegerList(value, "lines", path);
    draft.indent = optionalText(value, "indent", path);
    return draft;
}

// An ordered_json keeps keys in the order they are added, so the sequence of these statements is
// the order in the written text.
nlohmann::ordered_json NoteEventDraft::toJSON() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["title"] = title;
    out["startAt"] = startAt;
    putOptional(out, "dueAt", dueAt);
    out["allDay"] = allDay;
    putOptional(out, "explicitDate", explicitDate);
    putOptional(out, "layer", layer);
    putOptional(out, "recurrence", recurrence);
    putOptional(out, "reminderOffsetMinutes", reminderOffsetMinutes);
    putOptional(out, "tags", tags);
    putOptional(out, "line", line);
    putOptional(out, "lines", lines);
    putOptional(out, "indent", indent);
    return out;
}

bool NoteEventDraft::operator==(const NoteEventDraft& other) const {
    return unicodeEquals(title, other.title) && unicodeEquals(startAt, other.startAt) && textsEqual(dueAt, other.dueAt) &&
           allDay == other.allDay && explicitDate == other.explicitDate && textsEqual(layer, other.layer) &&
           textsEqual(recurrence, other.recurrence) && reminderOffsetMinutes == other.reminderOffsetMinutes &&
           textListsEqual(tags, other.tags) && line == other.line && lines == other.lines &&
           textsEqual(indent, other.indent);
}

}  // namespace corvelane
