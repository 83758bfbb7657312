// Tag rename, note archive and restore through the dispatcher, with the real
// core engine behind the note writes: the subtree moved parents first,
// merges at any level, hashtags rewritten literally, and the notes that may
// not be written passed over.
#include "ReadsFixture.h"
#include "core/store/StoreConnection.h"
#include "app/bridge/NoteTagOperations.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace corvelane::test {
namespace {

using nlohmann::json;

class NoteTagChannelTest : public ReadsTest {
protected:
    // A note carrying `tags` whose body is exactly `body`: the body is set
    // underneath the gateway, so its inline tags add nothing before the rename.
    NoteRecord taggedNote(const std::string& body, const std::vector<std::string>& tagNames) {
        NoteRecord note = gateway->createNote("Note", "plain", workspace, false, false);
        for (const auto& name : tagNames) gateway->attachTag(tagId(name), "note", note.id, workspace);
        // Written after the tags are attached and straight to the table, so the body reaches the
        // rename exactly as given.
        StoreConnection::of(*store).run("update notes set body_markdown=? where id=?;", {body, note.id});
        // Read again after these writes, so that callers hold the revision from just before the
        // rename. Archiving and the revision comparisons depend on it.
        return store->note(note.id, workspace, false);
    }
    // Finds the tag by its exact name or creates it, so calling it again for the same name gives
    // the same id. taggedNote relies on this when a test has already made the tag.
    std::string tagId(const std::string& name) {
        for (const auto& tag : store->listTags(workspace)) {
            if (tag.name == name) return tag.id;
        }
        return gateway->createTag(name, workspace).id;
    }
    std::set<std::string> tagNames() {
        std::set<std::string> names;
        for (const auto& tag : store->listTags(workspace)) names.insert(tag.name);
        return names;
    }
    std::string body(const NoteRecord& note) { return store->note(note.id, workspace, true).bodyMarkdown; }
    json rename(const std::string& from, const std::string& to) {
        return call("rename_database_tag", {{"input", {{"old_name", from}, {"new_name", to}}}});
    }
    // SQLite counts the rows inserted, updated or deleted on this connection since it was opened.
    // An equal count before and after a call shows that no row was written, where comparing
    // contents would miss a write that left the same values.
    std::int64_t totalChanges() { return sqlite3_total_changes64(StoreConnection::of(*store).handle()); }
};

TEST_F(NoteTagChannelTest, RenameWithoutDescendants) {
    const std::string work = tagId("work");
    auto task = gateway->createTask("T", workspace, "local");
    gateway->attachTag(work, "task", task.id, workspace);
    // No tag named work/a exists here, so "#work/a" must stay as it is. The full stop after the
    // first "#work" ends the hashtag and is kept.
    auto note = taggedNote("Go #work. then #work/a, #workshop and #work-x and #work", {"work"});
    json reply = rename("work", "job");
    // The tag keeps its id through a plain rename; only the name changes.
    EXPECT_EQ(reply, (json{{"tag", {{"id", work}, {"workspace_id", workspace}, {"name", "job"}, {"revision", 0}}},
                           {"affected_tasks", 1},
                           {"affected_notes", 1},
                           {"merged", false}}));
    EXPECT_EQ(body(note), "Go #job. then #work/a, #workshop and #work-x and #job");
    EXPECT_TRUE(tagNames().count("job"));
    EXPECT_FALSE(tagNames().count("work"));
}

TEST_F(NoteTagChannelTest, RenameCarriesTheSubtreeAndItsHashtags) {
    // The leaf is created before its parents, so moving parents first cannot come from the order
    // of creation.
    tagId("work/a/b");
    tagId("work");
    tagId("work/a");
    // The note does not carry work/a/b itself, yet its "#work/a/b" is rewritten with the rest.
    // Carrying two of the renamed tags still counts it as one affected note.
    auto note = taggedNote("#work, #work/a, #work/a/b, #workshop and #work-x", {"work", "work/a"});
    json reply = rename("work", "job");
    EXPECT_EQ(body(note), "#job, #job/a, #job/a/b, #workshop and #work-x");
    EXPECT_EQ(reply["merged"], false);
    EXPECT_EQ(reply["affected_notes"], 1);
    const auto names = tagNames();
    for (const char* name : {"job", "job/a", "job/a/b"}) EXPECT_TRUE(names.count(name)) << name;
    for (const char* name : {"work", "work/a", "work/a/b"}) EXPECT_FALSE(names.count(name)) << name;
}

TEST_F(NoteTagChannelTest, MergesAtEachLevel) {
    struct Case {
        std::vector<std::string> existing;  // besides work, work/a, work/a/b
        bool merged;
    };
    // A merge at any one level is enough to set "merged": with only job/a/b present, the top and
    // middle tags are plainly renamed and the leaf merges. The last case has no target and must
    // report false.
    for (const Case& c : {Case{{"job"}, true}, Case{{"job/a"}, true}, Case{{"job/a/b"}, true}, Case{{}, false}}) {
        // The cases share one workspace, so the tags left by the previous case are removed first.
        // Otherwise its job tags would turn every later case into a merge.
        for (const auto& tag : store->listTags(workspace)) gateway->deleteTag(tag.id, workspace, tag.revision);
        const std::string top = tagId("work");
        const std::string middle = tagId("work/a");
        const std::string leaf = tagId("work/a/b");
        std::map<std::string, std::string> targets;
        for (const auto& name : c.existing) targets[name] = tagId(name);
        auto task = gateway->createTask("T", workspace, "local");
        // Attached to the middle tag, so the task shows whether links follow both a rename and a
        // merge into an existing job/a.
        gateway->attachTag(middle, "task", task.id, workspace);
        json reply = rename("work", "job");
        EXPECT_EQ(reply["merged"], c.merged) << c.existing.size();
        // The last tag written answers: the leaf, or the tag it merged into.
        const std::string expectedId = targets.count("job/a/b") ? targets["job/a/b"] : leaf;
        EXPECT_EQ(reply["tag"]["id"], expectedId);
        EXPECT_EQ(tagNames(), (std::set<std::string>{"job", "job/a", "job/a/b"}));
        // The task's tag is the one now named job/a.
        auto carried = store->tags("task", task.id, workspace);
        ASSERT_EQ(carried.size(), 1u);
        EXPECT_EQ(carried[0].name, "job/a");
        (void)top;
    }
}

TEST_F(NoteTagChannelTest, OnlyDescendantsAndMergingTheTopTag) {
    // There is no tag named "work" itself; having descendants is enough for the rename to be
    // accepted, and no "job" tag is created for it.
    tagId("work/a");
    tagId("work/b");
    json reply = rename("work", "job");
    EXPECT_EQ(tagNames(), (std::set<std::string>{"job/a", "job/b"}));
    EXPECT_FALSE(reply["tag"]["id"].get<std::string>().empty());

    const std::string plan = tagId("plan");
    const std::string goal = tagId("goal");
    json merged = rename("plan", "goal");
    EXPECT_EQ(merged["merged"], true);
    // In a merge the existing target keeps its id, and the renamed tag disappears.
    EXPECT_EQ(merged["tag"]["id"], goal);
    EXPECT_FALSE(tagNames().count("plan"));
    (void)plan;
}

// Descendants go shortest first by user-perceived characters, not bytes:
// "work/\u00e9\u00e9" (7 characters, 9 bytes) before "work/abc" (8 and 8), so
// "work/abc" is written last and answers.
TEST_F(NoteTagChannelTest, DescendantsSortedByCharactersNotBytes) {
    const std::string ascii = tagId("work/abc");
    tagId("work/\xC3\xA9\xC3\xA9");
    json reply = rename("work", "job");
    EXPECT_EQ(reply["tag"]["id"], ascii);
    EXPECT_EQ(tagNames(), (std::set<std::string>{"job/abc", "job/\xC3\xA9\xC3\xA9"}));
}

TEST_F(NoteTagChannelTest, NamesWithPatternCharactersMatchOnlyThemselves) {
    struct Case {
        std::string from, to, body, expected;
    };
    // Each old name holds characters that mean something in a regular expression or a replacement,
    // or sits beside text that does. Read as a pattern, "v1.0" would also match "v1x0". "#$1" must
    // not match inside "#$12", and in the last row the "$1" after "#money" is plain text that
    // stays, giving "#cash$1".
    const std::vector<Case> cases = {
        {"c++", "cpp", "#c++ and #cxx and #c+", "#cpp and #cxx and #c+"},
        {"v1.0", "v2", "#v1.0 #v1x0", "#v2 #v1x0"},
        {"$1", "d", "#$1 and #$12", "#d and #$12"},
        {"back\\slash", "fwd", "#back\\slash #backslash", "#fwd #backslash"},
        {"money", "cash", "#money and #moneyx and #money$1", "#cash and #moneyx and #cash$1"},
    };
    for (const auto& c : cases) {
        tagId(c.from);
        auto note = taggedNote(c.body, {c.from});
        rename(c.from, c.to);
        EXPECT_EQ(body(note), c.expected) << c.from;
    }
}

// The new name is trimmed, and must read back from "#" + name as exactly
// that tag: otherwise the bodies would get a heading, another tag or none,
// while the tags say something else.
TEST_F(NoteTagChannelTest, NewNamesAreTrimmedAndMustReadBackAsThatTag) {
    // Trimming covers more than ASCII: the second row starts with an ideographic space and ends
    // with a line feed. A slash, a hyphen and an underscore are allowed inside a name. Blank, a
    // space inside, a leading "#", a dot and a backtick are refused.
    const struct {
        std::string requested;
        std::optional<std::string> stored;  // none: refused with nothing written
    } cases[] = {
        {" job ", "job"},
        {"\u3000\u4e2d\u6587\n", "\u4e2d\u6587"},
        {"team/a-b_c", "team/a-b_c"},
        {"my work", std::nullopt},
        {"", std::nullopt},
        {"  \t", std::nullopt},
        {"#job", std::nullopt},
        {"a.b", std::nullopt},
        {"$1\\0", std::nullopt},
        {"x`y`", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        // The previous case may have left its new tag behind, and the exact comparison of tag
        // names below needs an empty start.
        for (const auto& tag : store->listTags(workspace)) gateway->deleteTag(tag.id, workspace, tag.revision);
        const std::string work = tagId("work");
        auto note = taggedNote("Go #work now", {"work"});
        // Taken after the setup writes, so that only the rename can change the count.
        const auto before = totalChanges();
        if (!c.stored) {
            try {
                rename("work", c.requested);
                ADD_FAILURE() << "accepted";
            } catch (const SQLiteTaskStoreError& error) {
                EXPECT_EQ(error, SQLiteTaskStoreError::invalidField("new_name"));
            }
            EXPECT_EQ(totalChanges(), before);
            EXPECT_EQ(body(note), "Go #work now");
            EXPECT_EQ(tagNames(), (std::set<std::string>{"work"}));
            continue;
        }
        json reply = rename("work", c.requested);
        EXPECT_EQ(reply["tag"]["name"], *c.stored);
        EXPECT_EQ(body(note), "Go #" + *c.stored + " now");
        EXPECT_EQ(tagNames(), (std::set<std::string>{*c.stored}));
        // The note is still linked to the tag it had before, now under the trimmed name.
        EXPECT_EQ(store->tags("note", note.id, workspace).at(0).id, work);
    }
}

TEST_F(NoteTagChannelTest, NotesThatMayNotBeWrittenAreCountedAndPassedOver) {
    auto readOnly = taggedNote("#work from elsewhere", {"work"});
    // The source is changed directly in the table, after the tag is attached, to make this note
    // one the rename may not write.
    StoreConnection::of(*store).run("update notes set source='feishu' where id=?;", {readOnly.id});
    auto archived = taggedNote("#work archived", {"work"});
    gateway->archiveNote(archived.id, workspace, archived.revision);
    auto unmatched = taggedNote("no hashtag here", {"work"});
    auto written = taggedNote("#work here", {"work"});
    json reply = rename("work", "job");
    // The count covers the notes that carry the tag, not the bodies changed: all four are counted,
    // though only the last one is written.
    EXPECT_EQ(reply["affected_notes"], 4);
    EXPECT_EQ(body(readOnly), "#work from elsewhere");
    EXPECT_EQ(body(archived), "#work archived");
    // A note with no matching hashtag is not saved at all, so its revision stays the same.
    EXPECT_EQ(store->note(unmatched.id, workspace, false).revision, unmatched.revision);
    EXPECT_EQ(body(written), "#job here");
    EXPECT_GT(store->note(written.id, workspace, false).revision, written.revision);
}

TEST_F(NoteTagChannelTest, SameNameRewritesBodiesOnly) {
    const std::string work = tagId("work");
    auto note = taggedNote("#work", {"work"});
    json reply = rename("work", "work");
    // No tag is written when the names are equal, so there is none to answer with and the id is
    // empty. The body is still saved with the same text, which is why the revision grows.
    EXPECT_EQ(reply["tag"]["id"], "");
    EXPECT_EQ(body(note), "#work");
    EXPECT_GT(store->note(note.id, workspace, false).revision, note.revision);
    EXPECT_EQ(store->listTags(workspace).front().id, work);
}

TEST_F(NoteTagChannelTest, NothingToRenameOrArchiveWritesNothing) {
    tagId("work");
    taggedNote("#work", {"work"});
    const auto before = totalChanges();
    // The old name must match a whole tag name exactly: "wor" is only a prefix, "Work" differs in
    // case, and an empty name matches nothing.
    for (const std::string name : {"missing", "wor", "Work", ""}) {
        try {
            rename(name, "job");
            ADD_FAILURE() << name;
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, SQLiteTaskStoreError::invalidField("old_name"));
        }
    }
    for (const char* channel : {"archive_database_note", "restore_database_note"}) {
        try {
            call(channel, {{"id", "nte_none"}});
            ADD_FAILURE() << channel;
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, SQLiteTaskStoreError::invalidField("id"));
        }
    }
    // Checked once at the end, so it covers the four renames as well as both note channels.
    EXPECT_EQ(totalChanges(), before);
}

TEST_F(NoteTagChannelTest, ArchiveAndRestoreEnvelopes) {
    auto note = gateway->createNote("Plan", "Body", workspace, false, false);
    json archived = call("archive_database_note", {{"input", {{"id", note.id}}}});
    EXPECT_EQ(archived["body_markdown"], "Body");
    EXPECT_FALSE(archived["deleted_at"].is_null());
    EXPECT_EQ(archived["workspace_id"], workspace);
    // Archiving answers with a null row and "archived" set, while "deleted" stays false, although
    // deleted_at is now filled in.
    EXPECT_EQ(archived["affected"], json::array({{{"entity_type", "note"},
                                                  {"id", note.id},
                                                  {"deleted", false},
                                                  {"archived", true},
                                                  {"row", nullptr}}}));
    // The id is passed at the top level here and inside "input" above; the channels take both
    // forms.
    json restored = call("restore_database_note", {{"id", note.id}});
    EXPECT_TRUE(restored["deleted_at"].is_null());
    ASSERT_EQ(restored["affected"].size(), 1u);
    const json& item = restored["affected"][0];
    EXPECT_EQ(item["archived"], false);
    EXPECT_EQ(item["row"]["id"], note.id);
    // The row inside "affected" leaves out the body.
    EXPECT_FALSE(item["row"].contains("body_markdown"));
    // Archiving and restoring each raise the revision by one.
    EXPECT_EQ(restored["revision"], note.revision + 2);
}

}  // namespace
}  // namespace corvelane::test
