/*
 * Runs the SQL that adds, moves, dates, deletes and retitles note_task_items rows over one store's
 * connection. Moves go through a statement prepared once in the constructor and reused, so it has
 * to be reset and bound afresh on each call; the other operations hand their SQL to the database
 * together with values in placeholder order. Times arrive as text from the caller, so rows written
 * in one save can share the same updated_at, which is what the date test in touch compares.
 */
#include "core/store/NoteTaskItemWrites.h"

#include "core/base/Identifiers.h"
#include "core/store/StoreConnection.h"

#include <sqlite3.h>

namespace corvelane {

// database_ is declared before moveItem_ and is therefore initialised first, which the prepare
// call here relies on.
NoteTaskItemWrites::NoteTaskItemWrites(SQLiteTaskStore& store)
    : database_(StoreConnection::of(store)),
      moveItem_(database_.prepare("update note_task_items set position=?,title=?,updated_at=? where id=?;")) {}

void NoteTaskItemWrites::insert(const std::string& workspaceId, const std::string& noteId, const std::string& taskId,
                                std::int64_t position, const std::string& title, const std::string& now) {
    database_.run("insert into note_task_items(id,workspace_id,note_id,task_id,position,title,created_at,updated_at) "
                  "values(?,?,?,?,?,?,?,?);",
                  {newIdentifier("nti_"), workspaceId, noteId, taskId, position, title, now, now});
}

void NoteTaskItemWrites::move(const std::string& itemId, std::int64_t position, const std::string& title,
                              const std::string& now) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the reset
    // must come before the bind.
    sqlite3_reset(moveItem_.handle());
    moveItem_.bind({position, title, now, itemId});
    moveItem_.step();
}

void NoteTaskItemWrites::touch(const std::string& workspaceId, const std::string& noteId, bool skipEventTasks,
                               const std::string& now) {
    // A row already dated `now` (moved in this save, or saved before within
    // the same second) is left alone: rewriting it would change nothing but
    // still dirty its page, and a long note's items fill many.
    if (!skipEventTasks) {
        database_.run("update note_task_items set updated_at=? where workspace_id=? and note_id=? and updated_at!=?;",
                      {now, workspaceId, noteId, now});
        return;
    }
    // A row whose task is absent, or belongs to another workspace, fails the exists test and keeps
    // its date.
    database_.run("update note_task_items set updated_at=? where workspace_id=? and note_id=? and updated_at!=? and "
                  "exists (select 1 from tasks t where t.id=note_task_items.task_id and "
                  "t.workspace_id=note_task_items.workspace_id and t.source != 'md-calendar');",
                  {now, workspaceId, noteId, now});
}

void NoteTaskItemWrites::remove(const std::string& itemId) {
    database_.run("delete from note_task_items where id=?;", {itemId});
}

void NoteTaskItemWrites::retitle(const std::string& workspaceId, const std::string& noteId, const std::string& taskId,
                                 const std::string& title, const std::string& now) {
    database_.run("update note_task_items set title=?,updated_at=? where workspace_id=? and note_id=? and task_id=?;",
                  {title, now, workspaceId, noteId, taskId});
}

}  // namespace corvelane
