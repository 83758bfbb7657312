/*
 * Validates edits to existing tasks and applies them through one shared path. Each public method
 * checks its own input, then hands changeTask the sources it accepts, an optional expected
 * revision and a callback that edits the record. changeTask reads the task, checks it, runs the
 * callback, and stores, records and syncs the result in one transaction. The text helpers decide
 * which titles, priorities and dates may reach that path.
 */
#include "core/services/NoteTaskLineSync.h"
#include "core/services/TaskSourceCatalog.h"
#include "core/store/InternetDateTime.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/Text.h"
#include "core/store/TimeText.h"
#include "core/store/WriteGateway.h"

#include <chrono>
#include <regex>

namespace corvelane {

namespace {

// A title lives on one line of its note: each line break ("\r\n", "\n" or
// a lone "\r") becomes a space, in the title and so in the line.
std::string singleLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops the first half of a "\r\n" pair, so the pair gives one space: "a\r\nb" becomes "a
        // b", while "a\n\nb" keeps two spaces.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    }
    return out;
}

using Error = SQLiteTaskStoreError;

// Both bounds are inclusive, and text too short for two characters at this position fails instead
// of being read past its end. The casts matter because isdigit is undefined for negative char
// values.
bool twoDigits(const std::string& text, std::size_t at, int low, int high) {
    if (at + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at])) ||
        !std::isdigit(static_cast<unsigned char>(text[at + 1]))) {
        return false;
    }
    int value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return value >= low && value <= high;
}

// An internet date-time, optionally with a fraction of a second after the seconds.
bool isInternetDateTime(const std::string& text) {
    // Checks the shape only, over the whole string; month 13 passes here and is left to
    // parseInternetDateTime.
    static const std::regex shape(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2}))");
    if (!std::regex_match(text, shape)) return false;
    std::string withoutFraction = text;
    auto dot = withoutFraction.find('.');
    if (dot != std::string::npos) {
        // Searching from the dot skips the hyphens of the date, and the shape guarantees that a
        // zone follows. In "2024-05-01T10:00:00.250+02:00" the dot is at 19 and the zone at 23, so
        // four characters go and "2024-05-01T10:00:00+02:00" is parsed.
        auto zone = withoutFraction.find_first_of("Z+-", dot);
        withoutFraction.erase(dot, zone - dot);
    }
    return parseInternetDateTime(withoutFraction).has_value();
}

// Accepts a plain day, a local date-time without a zone, or a date-time with one, tried in that
// order.
bool isTaskDateText(const std::string& text) {
    if (text.size() == 10 && parseDayKey(text)) return true;
    if (SQLiteTaskStore::isValidNaiveLocalDateTime(text)) return true;
    return isInternetDateTime(text);
}

bool isPriorityWord(const std::string& word) {
    return word == "none" || word == "low" || word == "medium" || word == "high";
}

const std::set<std::string> kLocalOnly = {"local"};
const std::set<std::string> kCalendarOnly = {"md-calendar"};

}  // namespace

bool SQLiteTaskStore::isValidNaiveLocalDateTime(const std::string& text) {
    // Length 19 is the form with seconds, 16 the one without, as in "2024-05-01T09:30". Checking
    // it first makes the fixed positions below valid to read.
    if (text.size() != 19 && text.size() != 16) return false;
    if (!parseDayKey(text.substr(0, 10)) || text[10] != 'T' || text[13] != ':') return false;
    if (!twoDigits(text, 11, 0, 23) || !twoDigits(text, 14, 0, 59)) return false;
    if (text.size() == 19 && (text[16] != ':' || !twoDigits(text, 17, 0, 59))) return false;
    return true;
}

// The callback runs after updatedAt and revision are set but before anything is written, so it can
// still throw to refuse the change. Without an expected revision the conflict check is skipped and
// the change applies to whatever is stored.
TaskRecord WriteGateway::changeTask(const std::string& taskId, const std::string& workspaceId,
                                    const std::set<std::string>& sources, bool reachArchived,
                                    std::optional<std::int64_t> expectedRevision, const std::string& operation,
                                    const std::function<void(TaskRecord&, const std::string&)>& change) {
    return store_->transaction([&] {
        TaskRecord before = store_->task(taskId, workspaceId);
        if (!sources.count(before.source)) throw Error::readOnlySource();
        // Archived tasks look missing to callers that did not ask to reach them.
        if (!reachArchived && before.deletedAt) throw Error::taskNotFound(taskId);
        if (expectedRevision && *expectedRevision != before.revision) throw Error::revisionConflict(taskId);
        const std::string now = clock_->nowISO8601();
        TaskRecord after = before;
        after.updatedAt = now;
        after.revision = before.revision + 1;
        change(after, now);
        store_->updateTask(after);
        // Needs both states, which is why the callback edits a copy and before stays untouched.
        store_->recordTaskChangeEvents(before, after, operation, now);
        recordTaskWrite(after, operation, now, RecordOrder::outboxFirst);
        syncTaskToNotes(*store_, after, now);
        return after;
    });
}

TaskRecord WriteGateway::updateTask(const std::string& taskId, const std::string& workspaceId,
                                    const TaskFields& fields, std::int64_t expectedRevision,
                                    const std::set<std::string>& allowedSources) {
    // Line breaks are replaced before trimming, so a title made only of them ends up empty and is
    // refused.
    const std::string title = trimmed(singleLine(fields.title));
    if (title.empty()) throw Error::invalidTaskTitle();
    if (fields.priority && !isPriorityWord(*fields.priority)) throw Error::invalidField("priority");
    const std::pair<const char*, const std::optional<std::string>*> dates[] = {
        {"start_at", &fields.startAt}, {"scheduled_at", &fields.scheduledAt}, {"due_at", &fields.dueAt}};
    for (const auto& [name, value] : dates) {
        if (*value && !isTaskDateText(**value)) throw Error::invalidField(name);
    }
    return changeTask(taskId, workspaceId, allowedSources, false, expectedRevision, "update",
                      [&](TaskRecord& task, const std::string&) {
                          if (fields.parentId) {
                              if (*fields.parentId == taskId) throw Error::invalidField("parent_id");
                              // Walks up from the new parent and refuses any id seen twice. If B
                              // is under A and C under B, giving A the parent C visits C, then B,
                              // then meets A again and fails. The set also ends the walk on a loop
                              // that does not include this task.
                              std::set<std::string> visited = {taskId};
                              std::string current = *fields.parentId;
                              for (;;) {
                                  if (!visited.insert(current).second) throw Error::invalidField("parent_id");
                                  TaskRecord parent = store_->task(current, workspaceId);
                                  // Applies to every ancestor on the way up, not just the direct
                                  // parent.
                                  if (parent.deletedAt || parent.source != "local") {
                                      throw Error::invalidField("parent_id");
                                  }
                                  if (!parent.parentId) break;
                                  current = *parent.parentId;
                              }
                          }
                          // The fields replace the stored ones as a whole: an optional left unset
                          // clears its stored value. Status and reminders are not touched.
                          task.title = title;
                          task.description = fields.description;
                          task.location = fields.location;
                          task.priority = fields.priority;
                          task.startAt = fields.startAt;
                          task.scheduledAt = fields.scheduledAt;
                          task.dueAt = fields.dueAt;
                          task.recurrence = fields.recurrence;
                          task.parentId = fields.parentId;
                      });
}

TaskRecord WriteGateway::setTaskCompleted(const std::string& taskId, const std::string& workspaceId,
                                          bool completed) {
    // Passes no expected revision, so a toggle cannot fail with a revision conflict.
    return changeTask(taskId, workspaceId, kLocalOnly, false, std::nullopt, "update",
                      [&](TaskRecord& task, const std::string& now) {
                          task.status = completed ? TaskStatus::completed : TaskStatus::open;
                          // Reopening clears the time; completing a task again moves it to the new
                          // time.
                          task.completedAt = completed ? std::optional<std::string>(now) : std::nullopt;
                      });
}

TaskRecord WriteGateway::updateTaskSourceRef(const std::string& taskId, const std::string& workspaceId,
                                             const std::string& sourceRef, std::int64_t expectedRevision) {
    const std::string reference = trimmed(sourceRef);
    if (reference.empty() || reference.find('/') != std::string::npos) throw Error::invalidField("source_ref");
    return changeTask(taskId, workspaceId, kCalendarOnly, false, expectedRevision, "update",
                      [&](TaskRecord& task, const std::string&) { task.sourceRef = reference; });
}

// An absent argument leaves its field alone. To clear a field, pass an empty anchor or a negative
// offset: 0 is stored as an offset, -1 removes it.
TaskRecord WriteGateway::updateTaskReminders(const std::string& taskId, const std::string& workspaceId,
                                             std::optional<bool> enabled, const std::optional<std::string>& anchor,
                                             std::optional<std::int64_t> offsetMinutes,
                                             std::int64_t expectedRevision) {
    return changeTask(taskId, workspaceId, TaskSourceCatalog::fieldEditableSources(), false, expectedRevision,
                      "update", [&](TaskRecord& task, const std::string&) {
                          if (enabled) {
                              task.reminderEnabled = *enabled ? 1 : 0;
                              // Runs before the anchor and offset steps, so values passed in the
                              // same call are applied after this reset.
                              if (!*enabled) {
                                  task.reminderAnchor.reset();
                                  task.reminderOffsetMinutes.reset();
                              }
                          }
                          if (anchor) {
                              task.reminderAnchor = anchor->empty() ? std::nullopt : anchor;
                          }
                          if (offsetMinutes) {
                              task.reminderOffsetMinutes =
                                  *offsetMinutes < 0 ? std::nullopt : std::optional<std::int64_t>(*offsetMinutes);
                          }
                      });
}

TaskRecord WriteGateway::archiveTask(const std::string& taskId, const std::string& workspaceId,
                                     std::int64_t expectedRevision) {
    return changeTask(taskId, workspaceId, TaskSourceCatalog::locallyArchivableSources(), false, expectedRevision,
                      "archive", [&](TaskRecord& task, const std::string& now) { task.deletedAt = now; });
}

TaskRecord WriteGateway::restoreTask(const std::string& taskId, const std::string& workspaceId,
                                     std::int64_t expectedRevision) {
    // Passing true lets changeTask reach a task whose deletedAt is set; otherwise it would report
    // the task as not found.
    return changeTask(taskId, workspaceId, TaskSourceCatalog::locallyArchivableSources(), true, expectedRevision,
                      "restore", [&](TaskRecord& task, const std::string&) { task.deletedAt.reset(); });
}

}  // namespace corvelane
