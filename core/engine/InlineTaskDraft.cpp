/*
 * Reads, writes and compares quick-capture drafts and their highlights. fromJSON keeps the due
 * time as the document gives it; fromEngine is the separate step that replaces it with one built
 * from the day and time. An empty day or time text means not set, and summary and fromEngine both
 * let the day decide whether a time counts.
 */
#include "core/engine/InlineTaskDraft.h"

#include "core/engine/DocumentFields.h"
#include "core/base/Text.h"

namespace corvelane {

using namespace engine;

// All four keys are required. The offsets are taken as given: neither their order nor their fit to
// `text` is checked here.
InlineTaskHighlight InlineTaskHighlight::fromJSON(const nlohmann::json& value, const std::string& path) {
    requireObject(value, path);
    InlineTaskHighlight highlight;
    highlight.start = requireInteger(value, "start", path);
    highlight.end = requireInteger(value, "end", path);
    highlight.kind = requireText(value, "kind", path);
    highlight.text = requireText(value, "text", path);
    return highlight;
}

nlohmann::ordered_json InlineTaskHighlight::toJSON() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["start"] = start;
    out["end"] = end;
    out["kind"] = kind;
    out["text"] = text;
    return out;
}

bool InlineTaskHighlight::operator==(const InlineTaskHighlight& other) const {
    return start == other.start && end == other.end && unicodeEquals(kind, other.kind) && unicodeEquals(text, other.text);
}

// Each branch overwrites or clears dueAt, so no value from the engine survives. A day with time
// 09:30 gives the day followed by T09:30:00.
InlineTaskDraft InlineTaskDraft::fromEngine(const InlineTaskDraft& engine) {
    InlineTaskDraft draft = engine;
    if (draft.dueDate.empty()) {
        draft.dueAt.reset();  // a time of day alone does not make a due time
    } else if (!draft.dueTime.empty()) {
        draft.dueAt = draft.dueDate + "T" + draft.dueTime + ":00";
    } else {
        // A day without a time stays a bare day key, with no midnight added.
        draft.dueAt = draft.dueDate;
    }
    return draft;
}

// Tags a and b with a day and 09:30 give "标签：a、b · 截止：", the day, then " 09:30". A time without a
// day is left out, and with neither tags nor day the result is empty.
std::string InlineTaskDraft::summary() const {
    std::string tagPart;
    if (!tags.empty()) {
        tagPart = "标签：";
        for (std::size_t i = 0; i < tags.size(); ++i) {
            if (i > 0) tagPart += "、";
            tagPart += tags[i];
        }
    }
    std::string duePart;
    if (!dueDate.empty()) {
        duePart = "截止：" + dueDate;
        if (!dueTime.empty()) duePart += " " + dueTime;
    }
    if (!tagPart.empty() && !duePart.empty()) return tagPart + " · " + duePart;
    // At most one part is non-empty here, so joining them returns that part without a separator.
    return tagPart + duePart;
}

InlineTaskDraft InlineTaskDraft::fromJSON(const nlohmann::json& value, const std::string& path) {
    requireObject(value, path);
    InlineTaskDraft draft;
    draft.title = requireText(value, "title", path);
    draft.tags = requireTextList(value, "tags", path);
    draft.dueDate = requireText(value, "dueDate", path);
    draft.dueTime = requireText(value, "dueTime", path);
    draft.dueAt = optionalText(value, "dueAt", path);
    // Missing or null highlights stay absent, while an empty list is kept as present and empty;
    // toJSON and == preserve that difference.
    if (const Json* list = optionalMember(value, "highlights")) {
        const std::string listPath = childPath(path, "highlights");
        if (!list->is_array()) throw DocumentDecodeError("\"" + listPath + "\": expected list");
        std::vector<InlineTaskHighlight> highlights;
        highlights.reserve(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            // A bad highlight fails the whole draft and is named by its index, as in
            // data.highlights[0].start.
            highlights.push_back(InlineTaskHighlight::fromJSON((*list)[i], elementPath(listPath, i)));
        }
        draft.highlights = std::move(highlights);
    }
    return draft;
}

nlohmann::ordered_json InlineTaskDraft::toJSON() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["title"] = title;
    out["tags"] = tags;
    out["dueDate"] = dueDate;
    out["dueTime"] = dueTime;
    // Absent fields are left out, not written as null; fromJSON reads both the same way.
    putOptional(out, "dueAt", dueAt);
    if (highlights) {
        out["highlights"] = nlohmann::ordered_json::array();
        for (const auto& highlight : *highlights) out["highlights"].push_back(highlight.toJSON());
    }
    return out;
}

bool InlineTaskDraft::operator==(const InlineTaskDraft& other) const {
    return unicodeEquals(title, other.title) && textListsEqual(tags, other.tags) &&
           unicodeEquals(dueDate, other.dueDate) && unicodeEquals(dueTime, other.dueTime) &&
           textsEqual(dueAt, other.dueAt) && highlights == other.highlights;
}

}  // namespace corvelane
