// The read tools: tasks, notes, events, tags and smart lists of one
// workspace, filtered by a lower-cased title query and cut to a limit.
#include "core/gateway/GatewayCatalog.h"
#include "core/gateway/LocalToolGateway.h"
#include "core/gateway/LocalToolGatewayError.h"
#include "core/base/Text.h"

#include <algorithm>

namespace corvelane {

namespace {

// Page size when the payload gives no integer "limit".
constexpr std::int64_t kDefaultLimit = 20;
constexpr std::int64_t kMaxLimit = 100;
// Counted in graphemes by prefixGraphemes, so the cut does not split an accented letter or a
// joined emoji.
constexpr std::size_t kExcerptCharacters = 160;

// Events and plain tasks share TaskRecord and come from the same listTasks call; the source is
// what tells them apart.
bool isEvent(const TaskRecord& task) { return GatewayCatalog::eventSources().count(task.source) > 0; }

// The query must already be lower-cased, since only the name is lowered here: "Report" as a query
// would match nothing. An empty query matches every name, and a match may begin anywhere in the
// name.
bool matches(const std::string& name, const std::string& query) {
    return query.empty() || lowercasedText(name).find(query) != std::string::npos;
}

GatewayDocument nullable(const std::optional<std::string>& value) {
    return value ? GatewayDocument(*value) : GatewayDocument(nullptr);
}

// The first `limit` of the matching records under `listKey`, with "total"
// and, when asked for, "truncated".
template <typename Record, typename Summary>
GatewayDocument listAnswer(const std::vector<Record>& records, const std::string& listKey, std::int64_t limit,
                           bool withTruncated, Summary summarise) {
    GatewayDocument list = GatewayDocument::array();
    for (const auto& record : records) {
        // Tested before the push, so the list stops at exactly `limit` entries. With 25 records
        // and a limit of 20, the answer holds 20 entries, "total" 25 and "truncated" true; with 20
        // records, "truncated" is false.
        if (static_cast<std::int64_t>(list.size()) >= limit) break;
        list.push_back(summarise(record));
    }
    GatewayDocument answer;
    answer[listKey] = std::move(list);
    answer["total"] = static_cast<std::int64_t>(records.size());
    if (withTruncated) answer["truncated"] = limit < static_cast<std::int64_t>(records.size());
    return answer;
}

template <typename Record>
GatewayDocument nameEntry(const Record& record) {
    GatewayDocument entry;
    entry["id"] = record.id;
    entry["name"] = record.name;
    return entry;
}

}  // namespace

GatewayDocument LocalToolGateway::taskSummary(const TaskRecord& task) {
    const bool writable = GatewayCatalog::localTaskSources().count(task.source) > 0 || task.source == "local-event";
    GatewayDocument summary;
    summary["id"] = task.id;
    summary["title"] = task.title;
    // Any status other than completed is reported as open.
    summary["status"] = task.status == TaskStatus::completed ? "completed" : "open";
    summary["source"] = task.source;
    summary["read_only"] = !writable;
    summary["start_at"] = nullable(task.startAt);
    summary["scheduled_at"] = nullable(task.scheduledAt);
    // The record's dueAt goes out under the name "end_at", for tasks as well as events.
    summary["end_at"] = nullable(task.dueAt);
    return summary;
}

GatewayDocument LocalToolGateway::noteSummary(const NoteRecord& note, bool includeBody, bool excerptAllowed) {
    GatewayDocument summary;
    summary["id"] = note.id;
    summary["title"] = note.title;
    summary["source"] = note.source;
    summary["updated_at"] = note.updatedAt;
    summary["revision"] = note.revision;
    // The full body takes precedence, and excerptAllowed matters only without it. A disallowed
    // excerpt still appears as a null key, so the shape of a summary does not depend on the
    // permission.
    if (includeBody) {
        summary["body_markdown"] = note.bodyMarkdown;
    } else if (excerptAllowed) {
        summary["excerpt"] = prefixGraphemes(note.bodyMarkdown, kExcerptCharacters);
    } else {
        summary["excerpt"] = nullptr;
    }
    return summary;
}

// Returns the first match in the order the store lists them and does not report further matches.
// An empty query therefore gives the first record of the wanted kind.
TaskRecord LocalToolGateway::findByTitle(const std::string& query, const std::string& workspaceId,
                                         bool includeEvents) {
    const std::string lowered = lowercasedText(query);
    for (const auto& task : store_->listTasks(workspaceId, false)) {
        if (isEvent(task) != includeEvents) continue;
        if (matches(task.title, lowered)) return task;
    }
    throw LocalToolGatewayError::notFound();
}

GatewayDocument LocalToolGateway::runRead(const std::string& tool, const GatewayPayload& payload,
                                          const std::string& workspaceId, bool bodiesReadable) {
    const std::string query = lowercasedText(PayloadReader::string(payload, "query"));
    // A missing limit becomes 20, 0 or a negative number becomes 1, and 500 becomes 100. The lower
    // bound keeps listAnswer from returning an empty list when there are matches.
    const std::int64_t limit =
        std::clamp<std::int64_t>(PayloadReader::integer(payload, "limit").value_or(kDefaultLimit), 1, kMaxLimit);
    // For the "get" tools a present id wins and the query is not consulted.
    const std::optional<std::string> id = PayloadReader::optional(payload, "id");

    if (tool == "task.query" || tool == "event.query") {
        const bool events = tool == "event.query";
        std::vector<TaskRecord> found;
        for (auto& task : store_->listTasks(workspaceId, false)) {
            // Only event.query filters by kind; task.query lets events through beside plain tasks.
            if (events && !isEvent(task)) continue;
            if (matches(task.title, query)) found.push_back(std::move(task));
        }
        // All matches are collected before the cut because "total" counts matches, not returned
        // entries.
        return listAnswer(found, events ? "events" : "tasks", limit, true, taskSummary);
    }
    if (tool == "task.get") {
        GatewayDocument answer;
        // The kind is checked only on the title path: findByTitle skips events here, while
        // findTask returns whatever record carries the id.
        answer["task"] = taskSummary(id ? findTask(*id, workspaceId) : findByTitle(query, workspaceId, false));
        return answer;
    }
    if (tool == "note.query") {
        std::vector<NoteRecord> found;
        for (auto& note : store_->listNotes(workspaceId, false)) {
            if (matches(note.title, query)) found.push_back(std::move(note));
        }
        return listAnswer(found, "notes", limit, true,
                          [&](const NoteRecord& note) { return noteSummary(note, false, bodiesReadable); });
    }
    if (tool == "note.get") {
        std::optional<NoteRecord> note;
        if (id) {
            note = findNote(*id, workspaceId);
        } else {
            for (auto& candidate : store_->listNotes(workspaceId, false)) {
                if (matches(candidate.title, query)) {
                    note = std::move(candidate);
                    break;
                }
            }
        }
        // Reached empty only by the title search, because findNote throws by itself when the id is
        // unknown.
        if (!note) throw LocalToolGatewayError::notFound();
        GatewayDocument answer;
        // A single note is still wrapped in an array, under the same "notes" key that note.query
        // uses.
        answer["notes"] = GatewayDocument::array({noteSummary(*note, true)});
        return answer;
    }
    if (tool == "event.get") {
        TaskRecord task = id ? findTask(*id, workspaceId) : findByTitle(query, workspaceId, true);
        // findTask does not look at the kind, so the id of a plain task is turned away here with
        // the same error as an unknown id.
        if (!isEvent(task)) throw LocalToolGatewayError::notFound();
        GatewayDocument answer;
        answer["event"] = taskSummary(task);
        return answer;
    }
    if (tool == "tag.query") {
        std::vector<TagRecord> found;
        for (auto& tag : store_->listTags(workspaceId)) {
            if (matches(tag.name, query)) found.push_back(std::move(tag));
        }
        // Tags and lists carry no "truncated" key; a caller sees the cut by comparing "total" with
        // the number of entries.
        return listAnswer(found, "tags", limit, false, nameEntry<TagRecord>);
    }
    if (tool == "list.query") {
        std::vector<SmartListRecord> found;
        for (auto& list : store_->listSmartLists(workspaceId, false)) {
            if (matches(list.name, query)) found.push_back(std::move(list));
        }
        return listAnswer(found, "lists", limit, false, nameEntry<SmartListRecord>);
    }
    // A tool name that none of the branches handles ends here.
    throw LocalToolGatewayError::invalidPayload();
}

}  // namespace corvelane
