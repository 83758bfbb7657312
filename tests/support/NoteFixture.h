// The store fixture for tests of the note derivations and note writes, with
// a note inserter and small readers of the rows they write (outbox, audit,
// links, items). Bodies are parsed by the real engine script; "today" is
// fixed.
#pragma once

#include "core/services/NoteTaskExtraction.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace corvelane::test {

// One outbox or audit row: entity type, entity id, operation.
using RowChange = std::tuple<std::string, std::string, std::string>;

class NoteStoreTest : public StoreTest {
protected:
    static constexpr const char* kToday = "2025-03-04";
    static constexpr const char* kWorkspace = "ws_1";

    NoteStoreTest() : StoreTest("2025-03-04T08:00:00Z", "notes.sqlite") {}

    // A note row as the store holds it, without any derivation; the record
    // returned equals the one the store reads back.
    NoteRecord insertNote(const std::string& body, const std::string& title = "Plan",
                          const std::string& source = "local") {
        NoteRecord note;
        note.id = "nte_" + std::to_string(++noteCounter_);
        note.workspaceId = kWorkspace;
        note.title = title;
        note.bodyMarkdown = body;
        note.source = source;
        note.createdAt = now();
        note.updatedAt = now();
        note.createdByType = "user";  // what the row reads back
        store->transaction([&] {
            store->ensureWorkspace(kWorkspace, now());
            store->insertNote(note);
        });
        return note;
    }

    // Marks where the outbox and the audit log stand, for changesSinceMark().
    void mark() {
        outboxMark_ = count("select coalesce(max(rowid), 0) from sync_outbox;");
        auditMark_ = count("select coalesce(max(rowid), 0) from write_audit;");
    }
    std::vector<RowChange> outboxSinceMark() {
        return changes("select entity_type, entity_id, operation from sync_outbox where rowid > ? order by rowid;",
                       outboxMark_);
    }
    std::vector<RowChange> auditSinceMark() {
        return changes("select entity_type, entity_id, operation from write_audit where rowid > ? order by rowid;",
                       auditMark_);
    }

    std::vector<ExtractedTaskRecord> extracted(const NoteRecord& note) {
        return extractedTasks(*store, note.id, note.workspaceId);
    }

    // Live "note-extracted-task" link targets of the note.
    std::vector<std::string> linkedTaskIds(const NoteRecord& note) {
        return texts("select to_id from links where workspace_id=? and from_id=? and relation_type='note-extracted-task' "
                     "and deleted_at is null order by rowid;",
                     {note.workspaceId, note.id});
    }

    // Names of the tags live-attached to an entity.
    std::vector<std::string> tagsOf(const std::string& entityType, const std::string& entityId) {
        return texts("select t.name from entity_tags et join tags t on t.id=et.tag_id where et.entity_type=? and "
                     "et.entity_id=? and et.deleted_at is null order by t.name;",
                     {entityType, entityId});
    }

private:
    std::vector<RowChange> changes(const std::string& sql, std::int64_t since) {
        std::vector<RowChange> out;
        auto statement = db.prepare(sql, {since});
        while (statement.step()) out.emplace_back(statement.text(0), statement.text(1), statement.text(2));
        return out;
    }

    int noteCounter_ = 0;
    std::int64_t outboxMark_ = 0;
    std::int64_t auditMark_ = 0;
};

}  // namespace corvelane::test
