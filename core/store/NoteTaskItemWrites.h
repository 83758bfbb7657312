// Writes of note_task_items, the rows pairing a note's task lines with their
// tasks. The table is not synchronised: no write here adds an outbox or
// audit row. Used inside the caller's transaction on the store's thread; an
// object keeps its move statement prepared, since a long note rewrites every
// item's position on each save.
#pragma once

#include "core/store/SQLiteTaskStore.h"

#include <cstdint>
#include <string>

namespace corvelane {

class NoteTaskItemWrites {
public:
    explicit NoteTaskItemWrites(SQLiteTaskStore& store);

    // A new "nti_" row at `now`.
    void insert(const std::string& workspaceId, const std::string& noteId, const std::string& taskId,
                std::int64_t position, const std::string& title, const std::string& now);
    // Moves or retitles one row.
    void move(const std::string& itemId, std::int64_t position, const std::string& title, const std::string& now);
    // Dates the note's rows at `now`: all of them, or only those whose task is
    // not a calendar event's (`skipEventTasks`).
    void touch(const std::string& workspaceId, const std::string& noteId, bool skipEventTasks,
               const std::string& now);
    void remove(const std::string& itemId);
    // Retitles the row pairing the note with the task.
    void retitle(const std::string& workspaceId, const std::string& noteId, const std::string& taskId,
                 const std::string& title, const std::string& now);

private:
    SQLiteDatabase& database_;
    SQLiteStatement moveItem_;
};

}  // namespace corvelane
