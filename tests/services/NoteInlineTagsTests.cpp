/*
 * Exercises how #tags in a note's body become tag rows and attachments, how tags on a task's line
 * are added to that task, and how a time is turned into a local day. Tags are compared by a key
 * made from their name, not by the name itself. Most note tests first place rows with plain SQL,
 * then call sync and check which rows were reused, revived, added or soft deleted. The task tests
 * call the line tag functions directly, inside a transaction where they write.
 */
#include "core/services/NoteInlineTags.h"

#include "core/services/NoteBodyParsing.h"
#include "support/NoteFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <unordered_map>

using namespace corvelane;

namespace {

class NoteInlineTagsTest : public test::NoteStoreTest {
protected:
    NoteRecord note = insertNote("");

    void sync(const std::string& body) {
        note.bodyMarkdown = body;
        store->transaction([&] { syncNoteInlineTags(*store, note, now(), parseNoteBody(note.bodyMarkdown, localDateKeyOf(now()), *test::testEngine())); });
    }
    // Plain SQL stores the name exactly as given and queues nothing in the outbox, so outbox
    // checks see only what the sync wrote. A default SQLiteValue binds null, which marks a live
    // row.
    void insertTag(const std::string& id, const std::string& name, bool deleted = false) {
        db.run("insert into tags(id,workspace_id,name,created_at,updated_at,deleted_at,revision) values(?,?,?,?,?,?,0);",
               {id, kWorkspace, name, "2025-01-01T00:00:00Z", "2025-01-01T00:00:00Z",
                deleted ? SQLiteValue("2025-02-01T00:00:00Z") : SQLiteValue()});
    }
    void attach(const std::string& id, const std::string& tagId, bool deleted = false) {
        db.run("insert into entity_tags(id,workspace_id,entity_type,entity_id,tag_id,created_at,deleted_at) "
               "values(?,?,'note',?,?,?,?);",
               {id, kWorkspace, note.id, tagId, "2025-01-01T00:00:00Z",
                deleted ? SQLiteValue("2025-02-01T00:00:00Z") : SQLiteValue()});
    }
    // Empty means the row is live. A missing row fails the expectation, so it is not mistaken for
    // a live one. The table name is joined into the text because SQL parameters can stand only for
    // values.
    std::optional<std::string> deletedAt(const std::string& table, const std::string& id) {
        auto statement = db.prepare("select deleted_at from " + table + " where id=?;", {id});
        EXPECT_TRUE(statement.step()) << id;
        return statement.optionalText(0);
    }
};

TEST(TagKey, StripsBlanksAndThenNumberSigns) {
    // Blanks are cut from both ends first and number signs second, with no further pass. So "# b
    // #" loses its outer signs and keeps the inner blanks, giving " b ". U+3000 counts as a blank,
    // but a line break does not, and in "\n#x" it shields the sign behind it.
    const std::pair<const char*, const char*> cases[] = {
        {" #work ", "work"},   {"##a#", "a"},       {"\t#家务\xE3\x80\x80", "家务"},
        {"# b #", " b "},      {"###", ""},         {"plain", "plain"},
        {"a#b", "a#b"},        {"\n#x", "\n#x"},  // line breaks are not blanks here
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(tagKey(name), key) << name;
}

TEST_F(NoteInlineTagsTest, InlineTagsAreCreatedAndAttachedOnce) {
    mark();
    sync("Notes on #work and #家务, again #work");
    EXPECT_EQ(tagsOf("note", note.id), (std::vector<std::string>{"work", "家务"}));
    std::vector<std::string> kinds;
    for (const auto& [type, id, operation] : outboxSinceMark()) kinds.push_back(type + ":" + operation);
    // Each tag is created and attached before the next one is handled, and the repeated #work adds
    // nothing.
    EXPECT_EQ(kinds, (std::vector<std::string>{"tag:create", "entity_tag:create", "tag:create", "entity_tag:create"}));
    EXPECT_EQ(auditSinceMark(), outboxSinceMark());
}

TEST_F(NoteInlineTagsTest, AnAttachedTagCountsByItsKey) {
    // The stored name has blanks and a sign around it, but its key is work. Comparing raw names
    // would create a second tag here.
    insertTag("tag_a", " #work ");
    attach("et_a", "tag_a");
    mark();
    sync("about #work");
    EXPECT_TRUE(outboxSinceMark().empty());
    EXPECT_EQ(deletedAt("entity_tags", "et_a"), std::nullopt);
    EXPECT_EQ(rows("tags"), 1);
}

TEST_F(NoteInlineTagsTest, ASoftDeletedTagAndAttachmentAreRevivedNotDuplicated) {
    insertTag("tag_a", "work", true);
    attach("et_a", "tag_a", true);
    // Both rows come back to life in place: deleted_at is cleared, the revision goes from 0 to 1
    // and the outbox says update, not create.
    sync("#work");
    EXPECT_EQ(rows("tags"), 1);
    EXPECT_EQ(rows("entity_tags"), 1);
    EXPECT_EQ(deletedAt("tags", "tag_a"), std::nullopt);
    EXPECT_EQ(deletedAt("entity_tags", "et_a"), std::nullopt);
    EXPECT_EQ(count("select revision from tags where id='tag_a';"), 1);
    EXPECT_EQ(count("select revision from entity_tags where id='et_a';"), 1);
    EXPECT_EQ(texts("select operation from sync_outbox order by rowid;"), (std::vector<std::string>{"update", "update"}));
}

TEST_F(NoteInlineTagsTest, ALiveTagNotYetOnTheNoteGetsANewAttachment) {
    insertTag("tag_a", "work");
    // The tag row is reused, so only the attachment is new.
    sync("#work");
    EXPECT_EQ(rows("tags"), 1);
    EXPECT_EQ(tagsOf("note", note.id), std::vector<std::string>{"work"});
}

TEST_F(NoteInlineTagsTest, RemovingAnInlineTagSoftDeletesOnlyTheAttachment) {
    sync("#keep #drop");
    sync("#keep");
    EXPECT_EQ(tagsOf("note", note.id), std::vector<std::string>{"keep"});
    // Both tags stay live, since the tag row itself does not belong to this note alone.
    EXPECT_EQ(count("select count(*) from tags where deleted_at is null;"), 2);
    EXPECT_EQ(count("select count(*) from sync_outbox where entity_type='entity_tag' and operation='delete';"), 1);
}

TEST_F(NoteInlineTagsTest, OfTwoTagsSharingAKeyOnlyTheFirstListedLosesItsAttachment) {
    insertTag("tag_a", "dup");
    insertTag("tag_b", "#dup");
    attach("et_a", "tag_a");
    attach("et_b", "tag_b");
    // Both names have the key dup, and one attachment is removed for that key.
    sync("no tags");
    EXPECT_TRUE(deletedAt("entity_tags", "et_a"));
    EXPECT_FALSE(deletedAt("entity_tags", "et_b"));
}

TEST_F(NoteInlineTagsTest, TheSameTagsAgainWriteNothing) {
    sync("#a #b");
    std::int64_t changes = count("select total_changes();");
    // The order of the tags in the text has changed, which must not count as a difference.
    sync("#b text #a");
    EXPECT_EQ(count("select total_changes();"), changes);
}

TEST_F(NoteInlineTagsTest, LineTagsAreOnlyEverAddedToATask) {
    db.run("insert into tasks(id,workspace_id,title,status,source,source_ref,created_at,updated_at) "
           "values('tsk_1',?,'T','open','local','','x','x');",
           {kWorkspace});
    // An empty list adds nothing, the repeated a is attached once, and the last call leaves a and
    // b in place although it names only c. That makes three attachments.
    store->transaction([&] {
        applyTaskLineTags(*store, {}, "tsk_1", kWorkspace, now());
        applyTaskLineTags(*store, {"a", "b", "a"}, "tsk_1", kWorkspace, now());
        applyTaskLineTags(*store, {"c"}, "tsk_1", kWorkspace, now());
    });
    EXPECT_EQ(tagsOf("task", "tsk_1"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(rows("entity_tags"), 3);
}

TEST_F(NoteInlineTagsTest, TaskTagKeysReadEveryAskedTaskInOneGo) {
    // An id that needs escaping in the list the ids travel in, a task that
    // carries nothing, and attachments that do not count: a deleted one, a
    // note's under a task's id, and a task's that was not asked for.
    const std::vector<std::string> asked = {"tsk_1", "tsk_\"2\\", "tsk_3", "tsk_4"};
    for (const std::string id : {"tsk_1", "tsk_\"2\\", "tsk_3", "tsk_4", "tsk_5"}) {
        db.run("insert into tasks(id,workspace_id,title,status,source,source_ref,created_at,updated_at) "
               "values(?,?,'T','open','local','','x','x');",
               {id, kWorkspace});
    }
    insertTag("tag_a", "a");
    insertTag("tag_e", "e\xCC\x81");  // e and a combining acute: keyed as one NFC character
    insertTag("tag_z", "z");
    // Unlike attach, this takes the entity type and id, so a note's attachment can be placed under
    // a task's id.
    const auto attachTo = [&](const std::string& id, const std::string& type, const std::string& entity,
                              const std::string& tag, bool deleted) {
        db.run("insert into entity_tags(id,workspace_id,entity_type,entity_id,tag_id,created_at,deleted_at) "
               "values(?,?,?,?,?,?,?);",
               {id, kWorkspace, type, entity, tag, "2025-01-01T00:00:00Z",
                deleted ? SQLiteValue("2025-02-01T00:00:00Z") : SQLiteValue()});
    };
    attachTo("et_1", "task", "tsk_1", "tag_a", false);
    attachTo("et_2", "task", "tsk_1", "tag_e", false);
    attachTo("et_3", "task", "tsk_\"2\\", "tag_z", false);
    attachTo("et_4", "task", "tsk_3", "tag_a", true);
    attachTo("et_5", "note", "tsk_4", "tag_a", false);
    attachTo("et_6", "task", "tsk_5", "tag_z", false);

    const auto keys = taskTagKeys(*store, asked, kWorkspace);
    // tsk_3 and tsk_4 have no entry at all, not an empty set, so a caller must expect a missing
    // key. The decomposed name of tag_e comes back as the single character é.
    const std::unordered_map<std::string, std::set<std::string>> expected = {
        {"tsk_1", {"a", "\xC3\xA9"}},
        {"tsk_\"2\\", {"z"}},
    };
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(taskTagKeys(*store, {}, kWorkspace).empty());
}

TEST_F(NoteInlineTagsTest, LineTagsAgainstWhatTheTaskCarriedBefore) {
    db.run("insert into tasks(id,workspace_id,title,status,source,source_ref,created_at,updated_at) "
           "values('tsk_1',?,'T','open','local','','x','x');",
           {kWorkspace});
    insertTag("tag_a", "a");
    // The set is both input and output: keys in it are skipped, and newly attached keys are added
    // to it.
    std::set<std::string> carried = {"a"};  // as read before the line, though nothing is attached
    // Here a is skipped because the set holds it, even though the table has no such attachment.
    // The first b is attached and joins the set, so the second b is skipped.
    store->transaction([&] { applyTaskLineTags(*store, {"a", "b", "b"}, "tsk_1", kWorkspace, now(), carried); });
    EXPECT_EQ(tagsOf("task", "tsk_1"), (std::vector<std::string>{"b"})) << "a carried key is not attached again";
    EXPECT_EQ(carried, (std::set<std::string>{"a", "b"}));
    // By now b is in the set from the call before, so only c is attached and the total is two
    // rows.
    store->transaction([&] { applyTaskLineTags(*store, {"b", "c"}, "tsk_1", kWorkspace, now(), carried); });
    EXPECT_EQ(tagsOf("task", "tsk_1"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(rows("entity_tags"), 2);
}

TEST(LocalDateKey, FollowsTheProcessTimeZone) {
    const char* previous = std::getenv("TZ");
    // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
    std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    // At UTC+8 this is 00:30 on the 5th, and in New York, at UTC-5 on that date, it is 11:30 on
    // the 4th.
    const std::time_t lateEvening = 1741105800;  // 2025-03-04T16:30:00Z
    ::setenv("TZ", "Asia/Shanghai", 1);
    EXPECT_EQ(localDateKey(lateEvening), "2025-03-05");
    ::setenv("TZ", "America/New_York", 1);
    EXPECT_EQ(localDateKey(lateEvening), "2025-03-04");
    ::setenv("TZ", "UTC", 1);
    // Taking 16 hours from 16:30:00 leaves 00:30:00, and 1801 seconds more lead to 23:59:59 on the
    // day before.
    EXPECT_EQ(localDateKey(lateEvening - 16 * 3600 - 1801), "2025-03-03");
    // The zone belongs to the whole process, so it is put back for later tests. A variable that
    // was not set is removed again, and tzset makes the C library reread it.
    if (saved) ::setenv("TZ", saved->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
