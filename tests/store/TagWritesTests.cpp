/*
 * Runs the gateway's tag operations against a SQLite store and checks the returned record, the
 * stored rows and the outbox and audit entries. Tasks and notes are seeded with plain SQL, so the
 * entries counted come from the gateway calls. Deletes are soft: a deleted name or attachment is
 * revived on its old row instead of getting a second one, and the tests follow ids and revisions
 * to show it. Callers pass the revision they last saw, and a refused call must leave rows and
 * queue as they were.
 */
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/WriteGateway.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

using namespace corvelane;

namespace {

// The clock stands at the given time until a test sets it, which is why stamps can be compared as
// exact text.
class TagWritesTest : public test::StoreTest {
protected:
    TagWritesTest() : StoreTest("2025-05-01T08:00:00Z") {}

    void workspace() {
        // task and note both call this first, so it has to do nothing when the workspace is
        // already there.
        db.run("insert or ignore into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't');");
    }
    // The default source can be written to; tests pass another one to provoke the read-only
    // refusal. A deleted row only needs a deleted_at that is not null.
    void task(const std::string& id, const std::string& source = "local", bool deleted = false) {
        workspace();
        db.run("insert into tasks (id, workspace_id, title, source, created_at, updated_at, deleted_at) values "
               "(?, 'w', 't', ?, 't', 't', ?);",
               {id, source, deleted ? SQLiteValue("x") : SQLiteValue()});
    }
    // Built like task, but the two differ in their source rule: a note from "obsidian" accepts
    // tags and a task from it does not.
    void note(const std::string& id, const std::string& source = "local", bool deleted = false) {
        workspace();
        db.run("insert into notes (id, workspace_id, title, source, created_at, updated_at, deleted_at) values "
               "(?, 'w', 'n', ?, 't', 't', ?);",
               {id, source, deleted ? SQLiteValue("x") : SQLiteValue()});
    }
    // "entity_type entity_id operation" of every outbox row, oldest first.
    std::vector<std::string> outbox() {
        return test::textColumn(db, "select entity_type || ' ' || entity_id || ' ' || operation from sync_outbox "
                                    "order by rowid;");
    }
    // Uses the same text form as outbox(), so the two lists can be compared directly.
    std::vector<std::string> audit() {
        return test::textColumn(db, "select entity_type || ' ' || entity_id || ' ' || operation from write_audit "
                                    "order by rowid;");
    }
    std::int64_t count(const std::string& sql, const SQLiteValues& values = {}) { return db.int64(sql, values); }
    struct AttachmentRow {
        std::string id;
        std::string tagId;
        bool deleted;
        std::int64_t revision;
        bool operator==(const AttachmentRow&) const = default;
    };
    // Deleted attachments are listed too, in rowid order. That makes a row changed in place
    // distinguishable from a deleted row with a new one beside it.
    std::vector<AttachmentRow> attachments(const std::string& entityId) {
        std::vector<AttachmentRow> rows;
        auto s = db.prepare("select id, tag_id, deleted_at is not null, revision from entity_tags where entity_id = ? "
                            "order by rowid;",
                            {entityId});
        while (s.step()) rows.push_back({s.text(0), s.text(1), s.int64(2) != 0, s.int64(3)});
        return rows;
    }
    // The pair must have a row, deleted or not, because front() on an empty result is undefined.
    std::string attachmentId(const std::string& entityId, const std::string& tagId) {
        return test::textColumn(db, "select id from entity_tags where entity_id = ? and tag_id = ?;",
                                {entityId, tagId})
            .front();
    }
    using Rows = std::vector<std::string>;
    // The rows queued since the first `from` ones.
    static Rows since(const Rows& rows, std::size_t from) {
        // from may not exceed the number of rows. Callers take it from an earlier outbox().size(),
        // and the gateway calls in between only add entries.
        return Rows(rows.begin() + static_cast<std::ptrdiff_t>(from), rows.end());
    }
};

// Fails both when the body returns normally and when it throws a different store error. Other
// exception types are not caught here and fail the test on their own.
template <typename Body>
void expectStoreError(Body body, const SQLiteTaskStoreError& expected) {
    try {
        body();
        ADD_FAILURE() << "expected " << expected.describe();
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, expected) << error.describe();
    }
}

template <typename Body>
void expectUniqueNameFailure(Body body) {
    try {
        body();
        ADD_FAILURE() << "expected the unique-name constraint to fail";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error.errorCase(), SQLiteTaskStoreError::Case::sqlite);
        // The sqlite case covers database errors in general, so the message is searched for the
        // two columns to make sure that this constraint was the one that failed.
        EXPECT_NE(error.payload().find("UNIQUE constraint failed: tags.workspace_id, tags.name"), std::string::npos)
            << error.describe();
    }
}

TEST_F(TagWritesTest, CreateTrimsTheNameAndQueuesTheNewRow) {
    TagRecord work = gateway.createTag("  work \n", "w");
    EXPECT_TRUE(std::regex_match(work.id, std::regex("tag_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    EXPECT_EQ(work, (TagRecord{work.id, "w", "work", std::nullopt, std::nullopt, 0}));
    EXPECT_EQ(test::textColumn(db, "select created_at || ' ' || updated_at || ' ' || (color is null) from tags;"),
              Rows{"2025-05-01T08:00:00Z 2025-05-01T08:00:00Z 1"});
    EXPECT_EQ(outbox(), Rows{"tag " + work.id + " create"});
    EXPECT_EQ(audit(), Rows{"tag " + work.id + " create"});
    // The payload is compared as raw text: keys in alphabetical order, no spaces, and unset fields
    // present as null instead of left out.
    const std::string payload = "{\"color\":null,\"created_at\":\"2025-05-01T08:00:00Z\",\"deleted_at\":null,\"id\":\"" +
                                work.id +
                                "\",\"name\":\"work\",\"revision\":0,\"updated_at\":\"2025-05-01T08:00:00Z\","
                                "\"workspace_id\":\"w\"}";
    EXPECT_EQ(test::textColumn(db, "select payload_json from sync_outbox;"), Rows{payload});
    EXPECT_EQ(test::textColumn(db, "select payload_json || ' ' || actor from write_audit;"),
              Rows{payload + " local_user"});

    // Letter case counts in names, so "Work" can stand beside "work". The color keeps its spaces,
    // unlike the name, which is trimmed.
    TagRecord upper = gateway.createTag("Work", "w", " #F00 ");
    EXPECT_EQ(upper.name, "Work");
    EXPECT_EQ(upper.color, std::optional<std::string>(" #F00 "));
    EXPECT_EQ(gateway.createTag("work", "other").workspaceId, "other");
    expectUniqueNameFailure([&] { gateway.createTag("work", "w"); });
    expectStoreError([&] { gateway.createTag(" \n\t", "w"); }, SQLiteTaskStoreError::invalidField("name"));
    // The three are "work", "Work" and the "work" of the other workspace. The two refused calls
    // added neither a row nor an outbox entry.
    EXPECT_EQ(count("select count(*) from tags;"), 3);
    EXPECT_EQ(outbox().size(), 3u);
}

TEST_F(TagWritesTest, CreatingTheNameOfADeletedTagRevivesIt) {
    TagRecord old = gateway.createTag("travel", "w", "#00f");
    // The row stays in the table at revision 1 and still holds its name, so a plain insert of
    // "travel" would break the unique rule.
    gateway.deleteTag(old.id, "w", 0);
    clock->set("2025-05-02T08:00:00Z");

    TagRecord again = gateway.createTag(" travel", "w", "#0f0");
    // The old id comes back with the new color. The revision is 0 on creation, 1 after the delete
    // and 2 after the revival. Since the row already existed, it is queued as an update and not as
    // a create.
    EXPECT_EQ(again, (TagRecord{old.id, "w", "travel", "#0f0", std::nullopt, 2}));
    EXPECT_EQ(count("select count(*) from tags;"), 1);
    EXPECT_EQ(test::textColumn(db, "select updated_at from tags;"), Rows{"2025-05-02T08:00:00Z"});
    EXPECT_EQ(outbox().back(), "tag " + old.id + " update");
    EXPECT_EQ(audit().back(), "tag " + old.id + " update");
    // A live name still fails.
    expectUniqueNameFailure([&] { gateway.createTag("travel", "w"); });
}

TEST_F(TagWritesTest, RenameChecksTheRevisionAndRaisesIt) {
    TagRecord tag = gateway.createTag("draft", "w");
    gateway.createTag("home", "w");
    clock->set("2025-05-02T08:00:00Z");
    // The last argument is the revision the caller last saw. It matches the stored 0, so the
    // rename goes through and raises it to 1.
    TagRecord renamed = gateway.renameTag(tag.id, "w", "  final ", 0);
    EXPECT_EQ(renamed, (TagRecord{tag.id, "w", "final", std::nullopt, std::nullopt, 1}));
    EXPECT_EQ(test::textColumn(db, "select updated_at from tags where id = ?;", {tag.id}), Rows{"2025-05-02T08:00:00Z"});
    EXPECT_EQ(outbox().back(), "tag " + tag.id + " update");

    // The row is at 1 now, so a caller that still holds 0 is turned away.
    expectStoreError([&] { gateway.renameTag(tag.id, "w", "other", 0); }, SQLiteTaskStoreError::revisionConflict(tag.id));
    expectStoreError([&] { gateway.renameTag(tag.id, "w", "  ", 1); }, SQLiteTaskStoreError::invalidField("name"));
    expectStoreError([&] { gateway.renameTag("tag_missing", "w", "x", 0); },
                     SQLiteTaskStoreError::invalidField("tag_id"));
    // A tag in another workspace gives the same error as one that does not exist.
    expectStoreError([&] { gateway.renameTag(tag.id, "other", "x", 1); }, SQLiteTaskStoreError::invalidField("tag_id"));
    expectUniqueNameFailure([&] { gateway.renameTag(tag.id, "w", "home", 1); });
    // The tag's own name does not clash with itself, and the rename still counts as a write, from
    // 1 to 2. That revision 1 is accepted also shows that the refused calls above did not raise
    // it.
    EXPECT_EQ(gateway.renameTag(tag.id, "w", "final", 1).revision, 2);
}

TEST_F(TagWritesTest, RenamingToTheNameOfADeletedTagRevivesItAndMovesTheAttachments) {
    task("tsk_1");
    task("tsk_2");
    TagRecord old = gateway.createTag("errand", "w");
    gateway.attachTag(old.id, "task", "tsk_2", "w");
    // This soft-deletes the attachment to tsk_2 as well, so there is both a tag and an attachment
    // to revive.
    gateway.deleteTag(old.id, "w", 0);
    TagRecord current = gateway.createTag("todo", "w", "#abc");
    gateway.attachTag(current.id, "task", "tsk_1", "w");
    gateway.attachTag(current.id, "task", "tsk_2", "w");

    // The deleted row still holds the name "errand", so the current tag cannot simply take it. The
    // old tag is revived in its place, takes over the color and the attachments, and the current
    // tag goes away.
    TagRecord result = gateway.renameTag(current.id, "w", "errand", 0);
    // The revision follows the revived row, not the renamed one: 0 on creation, 1 after the
    // delete, 2 now.
    EXPECT_EQ(result, (TagRecord{old.id, "w", "errand", "#abc", std::nullopt, 2}));
    EXPECT_EQ(gateway.store().listTags("w"), std::vector<TagRecord>{result});
    EXPECT_EQ(gateway.store().tags("task", "tsk_1", "w"), std::vector<TagRecord>{result});
    EXPECT_EQ(gateway.store().tags("task", "tsk_2", "w"), std::vector<TagRecord>{result});
    // tsk_2 gets its old attachment back rather than a second row.
    EXPECT_EQ(count("select count(*) from entity_tags where entity_id = 'tsk_2' and deleted_at is null;"), 1);
    EXPECT_EQ(count("select count(*) from entity_tags where entity_id = 'tsk_2' and tag_id = ? and deleted_at is null;",
                    {old.id}),
              1);
    // The id that was passed to the rename is no longer live, so a caller has to carry on with the
    // id in the returned record.
    expectStoreError([&] { gateway.renameTag(current.id, "w", "x", 1); }, SQLiteTaskStoreError::invalidField("tag_id"));
}

TEST_F(TagWritesTest, MergeMovesRevivesOrDropsEachAttachment) {
    task("tsk_only_a");
    note("nte_both");
    note("nte_deleted_b");
    TagRecord a = gateway.createTag("a", "w");
    TagRecord b = gateway.createTag("b", "w");
    gateway.attachTag(a.id, "task", "tsk_only_a", "w");
    gateway.attachTag(a.id, "note", "nte_both", "w");
    gateway.attachTag(b.id, "note", "nte_both", "w");
    gateway.attachTag(a.id, "note", "nte_deleted_b", "w");
    gateway.attachTag(b.id, "note", "nte_deleted_b", "w");
    // Leaves b's attachment soft-deleted at revision 1, which sets up the case where the target
    // has an old row to revive.
    gateway.detachTag(b.id, "note", "nte_deleted_b", "w");
    // The ids are read before the merge because a moved row changes its tag and could no longer be
    // found under a.
    const std::string moved = attachmentId("tsk_only_a", a.id);
    const std::string bothA = attachmentId("nte_both", a.id);
    const std::string bothB = attachmentId("nte_both", b.id);
    const std::string revivedB = attachmentId("nte_deleted_b", b.id);
    const std::string droppedA = attachmentId("nte_deleted_b", a.id);
    const auto before = outbox().size();

    clock->set("2025-05-03T08:00:00Z");
    TagRecord result = gateway.mergeTag(a.id, b.id, "w", 0);
    // The target tag itself is not written, so it comes back equal to the record from its
    // creation, still at revision 0.
    EXPECT_EQ(result, b);
    // The target had no row for this task, so the source's row is pointed at b. It keeps its id
    // and goes from revision 0 to 1.
    EXPECT_EQ(attachments("tsk_only_a"), (std::vector<AttachmentRow>{{moved, b.id, false, 1}}));
    // Both tags were attached, so a's row is deleted, while b's is left alone at revision 0 and is
    // not queued.
    EXPECT_EQ(attachments("nte_both"), (std::vector<AttachmentRow>{{bothA, a.id, true, 1}, {bothB, b.id, false, 0}}));
    // b's old row is used again: 0 on creation, 1 after the detach, 2 after the revival. a's row
    // is then deleted.
    EXPECT_EQ(attachments("nte_deleted_b"),
              (std::vector<AttachmentRow>{{droppedA, a.id, true, 1}, {revivedB, b.id, false, 2}}));
    EXPECT_TRUE(gateway.store().listTags("w") == std::vector<TagRecord>{b});

    // Attachments go in the order the database lists them, each one settled
    // (a revived target before its source's delete), and the source tag last.
    const Rows written = since(outbox(), before);
    // One entry for the moved row, one for nte_both, two for nte_deleted_b and one for the source
    // tag make five.
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written.back(), "tag " + a.id + " delete");
    Rows attachmentRows(written.begin(), written.end() - 1);
    // The order between entities depends on how the database lists the rows, so the attachment
    // entries are compared sorted. The order within nte_deleted_b is checked separately below.
    std::sort(attachmentRows.begin(), attachmentRows.end());
    Rows expected = {"entity_tag " + moved + " update", "entity_tag " + bothA + " delete",
                     "entity_tag " + revivedB + " update", "entity_tag " + droppedA + " delete"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(attachmentRows, expected);
    auto position = [&](const std::string& row) { return std::find(written.begin(), written.end(), row); };
    EXPECT_LT(position("entity_tag " + revivedB + " update"), position("entity_tag " + droppedA + " delete"));
    EXPECT_EQ(since(audit(), before), written);
    // The newest outbox entry is the source tag's delete. Its payload has to show the row after
    // the delete, with the new stamps and the raised revision.
    auto deletedSource = nlohmann::json::parse(
        test::textColumn(db, "select payload_json from sync_outbox order by rowid desc limit 1;").front());
    EXPECT_EQ(deletedSource["deleted_at"], "2025-05-03T08:00:00Z");
    EXPECT_EQ(deletedSource["updated_at"], "2025-05-03T08:00:00Z");
    EXPECT_EQ(deletedSource["revision"], 1);
}

TEST_F(TagWritesTest, AFailedMergeChangesNothing) {
    task("tsk_1");
    TagRecord a = gateway.createTag("a", "w");
    TagRecord b = gateway.createTag("b", "w");
    gateway.attachTag(a.id, "task", "tsk_1", "w");
    const auto rows = attachments("tsk_1");
    const auto queued = outbox().size();

    // The tag is at revision 0, so a caller claiming 5 is refused.
    expectStoreError([&] { gateway.mergeTag(a.id, b.id, "w", 5); }, SQLiteTaskStoreError::revisionConflict(a.id));
    expectStoreError([&] { gateway.mergeTag(a.id, a.id, "w", 0); }, SQLiteTaskStoreError::invalidField("new_name"));
    expectStoreError([&] { gateway.mergeTag(a.id, "tag_missing", "w", 0); },
                     SQLiteTaskStoreError::invalidField("tag_id"));
    expectStoreError([&] { gateway.mergeTag("tag_missing", b.id, "w", 0); },
                     SQLiteTaskStoreError::invalidField("tag_id"));
    // A failure halfway (here: the source tag's own soft delete) rolls the
    // moved attachments back too.
    db.execute("create trigger refuse before update of deleted_at on tags begin select raise(abort, 'refused'); end;");
    // The source tag is deleted last, so by the time the trigger aborts, the attachment of tsk_1
    // has already been moved to b. Without one transaction around the merge, that move would
    // remain.
    EXPECT_THROW(gateway.mergeTag(a.id, b.id, "w", 0), SQLiteTaskStoreError);
    EXPECT_EQ(attachments("tsk_1"), rows);
    EXPECT_EQ(outbox().size(), queued);
    EXPECT_EQ(gateway.store().listTags("w").size(), 2u);
}

TEST_F(TagWritesTest, DeleteSoftDeletesAttachmentsThenTheTag) {
    task("tsk_1");
    task("tsk_2");
    note("nte_1");
    TagRecord tag = gateway.createTag("x", "w");
    gateway.attachTag(tag.id, "task", "tsk_1", "w");
    gateway.attachTag(tag.id, "task", "tsk_2", "w");
    gateway.attachTag(tag.id, "note", "nte_1", "w");
    // The order in which the tag's live attachments are listed.
    const Rows ids = test::textColumn(
        db, "select id from entity_tags where tag_id=? and workspace_id=? and deleted_at is null;", {tag.id, "w"});
    ASSERT_EQ(ids.size(), 3u);
    const auto before = outbox().size();

    // This refused call comes after the count was taken, so an entry written by it would appear in
    // the exact list compared below.
    expectStoreError([&] { gateway.deleteTag(tag.id, "w", 1); }, SQLiteTaskStoreError::revisionConflict(tag.id));
    gateway.deleteTag(tag.id, "w", 0);
    const Rows written = since(outbox(), before);
    // The attachments go before their tag, so a reader of the queue does not meet a live
    // attachment to a tag that is already deleted.
    EXPECT_EQ(written, (Rows{"entity_tag " + ids[0] + " delete", "entity_tag " + ids[1] + " delete",
                             "entity_tag " + ids[2] + " delete", "tag " + tag.id + " delete"}));
    EXPECT_EQ(since(audit(), before), written);
    EXPECT_EQ(count("select count(*) from entity_tags where deleted_at is null;"), 0);
    // The tag's row is kept, stamped with the clock's time and raised from revision 0 to 1.
    EXPECT_EQ(count("select count(*) from tags where deleted_at = '2025-05-01T08:00:00Z' and revision = 1;"), 1);
    EXPECT_TRUE(gateway.store().listTags("w").empty());
    // Revision 1 is the right one, so the refusal comes from the tag being deleted and not from a
    // conflict.
    expectStoreError([&] { gateway.deleteTag(tag.id, "w", 1); }, SQLiteTaskStoreError::invalidField("tag_id"));
}

TEST_F(TagWritesTest, AttachAndDetachAreIdempotentAndReuseTheRow) {
    task("tsk_1");
    TagRecord tag = gateway.createTag("x", "w");
    const auto base = outbox().size();
    gateway.attachTag(tag.id, "task", "tsk_1", "w");
    gateway.attachTag(tag.id, "task", "tsk_1", "w");
    ASSERT_EQ(attachments("tsk_1").size(), 1u);
    const std::string id = attachments("tsk_1")[0].id;
    EXPECT_TRUE(std::regex_match(id, std::regex("et_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    // Two attach calls give one entry: the second finds a live row and writes nothing.
    EXPECT_EQ(outbox().size(), base + 1);
    EXPECT_EQ(outbox().back(), "entity_tag " + id + " create");

    gateway.detachTag(tag.id, "task", "tsk_1", "w");
    gateway.detachTag(tag.id, "task", "tsk_1", "w");
    gateway.attachTag(tag.id, "task", "tsk_1", "w");
    // One row is used throughout: created at 0, detached at 1, attached again at 2. The repeated
    // detach did not raise the revision, or this would be 3.
    EXPECT_EQ(attachments("tsk_1"), (std::vector<AttachmentRow>{{id, tag.id, false, 2}}));
    EXPECT_EQ(since(outbox(), base),
              (Rows{"entity_tag " + id + " create", "entity_tag " + id + " delete", "entity_tag " + id + " update"}));
    EXPECT_EQ(audit().size(), outbox().size());

    TagRecord other = gateway.createTag("y", "w");
    const auto queued = outbox().size();
    // Detaching a tag that was never attached is accepted without an error and queues nothing.
    gateway.detachTag(other.id, "task", "tsk_1", "w");
    EXPECT_EQ(outbox().size(), queued);
}

TEST_F(TagWritesTest, AttachChecksTheEntityAndTheTag) {
    TagRecord tag = gateway.createTag("x", "w");
    note("nte_obsidian", "obsidian");
    note("nte_web", "web-clip");
    note("nte_archived", "local", true);
    task("tsk_obsidian", "obsidian");
    task("tsk_archived", "local", true);
    task("tsk_1");

    // Being an outside source is not enough for a refusal: the "obsidian" note takes a tag, while
    // the "web-clip" note and the "obsidian" task below are read-only.
    gateway.attachTag(tag.id, "note", "nte_obsidian", "w");
    EXPECT_EQ(attachments("nte_obsidian").size(), 1u);
    expectStoreError([&] { gateway.attachTag(tag.id, "note", "nte_web", "w"); }, SQLiteTaskStoreError::readOnlySource());
    expectStoreError([&] { gateway.attachTag(tag.id, "task", "tsk_obsidian", "w"); },
                     SQLiteTaskStoreError::readOnlySource());
    // An archived note or task gives the same error as one that does not exist.
    expectStoreError([&] { gateway.attachTag(tag.id, "note", "nte_archived", "w"); },
                     SQLiteTaskStoreError::invalidField("entity_id"));
    expectStoreError([&] { gateway.attachTag(tag.id, "task", "tsk_archived", "w"); },
                     SQLiteTaskStoreError::invalidField("entity_id"));
    expectStoreError([&] { gateway.attachTag(tag.id, "customer", "cus_1", "w"); },
                     SQLiteTaskStoreError::invalidField("entity_type"));
    // Detaching checks the entity too. It is lenient about a missing attachment, but not about a
    // missing task.
    expectStoreError([&] { gateway.detachTag(tag.id, "task", "tsk_missing", "w"); },
                     SQLiteTaskStoreError::invalidField("entity_id"));
    expectStoreError([&] { gateway.attachTag("tag_missing", "task", "tsk_1", "w"); },
                     SQLiteTaskStoreError::invalidField("tag_id"));
    // The same tag was accepted for the note above, so the error that follows is due to the delete
    // alone.
    gateway.deleteTag(tag.id, "w", 0);
    expectStoreError([&] { gateway.attachTag(tag.id, "task", "tsk_1", "w"); }, SQLiteTaskStoreError::invalidField("tag_id"));
    // attachments() lists deleted rows as well, so an empty result shows that the refused calls
    // wrote no row for this task at all.
    EXPECT_TRUE(attachments("tsk_1").empty());
}

}  // namespace
