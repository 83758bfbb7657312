/*
 * Checks the store's read queries over tags, attachments, links and smart lists: which rows they
 * return and in what order. Rows are mostly inserted by the fixture's SQL helpers and not through
 * the store's write methods, so a test can set up states such as a live attachment to a deleted
 * tag. Many tests then change a row in place and read again to see what drops out. A second
 * workspace called "other" shows that reads stay within the workspace they are given.
 */
#include "support/StoreFixture.h"
#include "core/store/StoreConnection.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvelane;

namespace {

class GraphReadsTest : public ::testing::Test {
protected:
    // The store's file lives in dir and db refers to the store's connection, so these three must
    // stay in this order.
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);

    void SetUp() override {
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't'), "
               "('other', 'O', 't', 't');");
    }
    // The one timestamp fills both created_at and updated_at, so a test sets the sort position of
    // a task with a single argument. A default SQLiteValue binds null, which leaves the row live.
    void task(const std::string& id, const std::string& source = "local", bool deleted = false,
              const std::string& workspace = "w", const std::string& createdAt = "2025-01-01T00:00:00Z") {
        db.run("insert into tasks (id, workspace_id, title, source, created_at, updated_at, deleted_at) "
               "values (?, ?, ?, ?, ?, ?, ?);",
               {id, workspace, "title " + id, source, createdAt, createdAt,
                deleted ? SQLiteValue("2025-02-01T00:00:00Z") : SQLiteValue()});
    }
    // Like task, but fixed to workspace 'w'. Its timestamp decides where the note stands in the
    // newest-first list.
    void note(const std::string& id, const std::string& source = "local", bool deleted = false,
              const std::string& updatedAt = "2025-01-01T00:00:00Z") {
        db.run("insert into notes (id, workspace_id, title, source, created_at, updated_at, deleted_at) "
               "values (?, 'w', ?, ?, ?, ?, ?);",
               {id, "note " + id, source, updatedAt, updatedAt,
                deleted ? SQLiteValue("2025-02-01T00:00:00Z") : SQLiteValue()});
    }
    // The id tag_red alone gets a colour, so that one record can be compared with a colour set
    // while the others have null.
    void tag(const std::string& id, const std::string& name, bool deleted = false, const std::string& ws = "w") {
        db.run("insert into tags (id, workspace_id, name, color, created_at, updated_at, deleted_at, revision) "
               "values (?, ?, ?, ?, 't', 't', ?, 3);",
               {id, ws, name, id == "tag_red" ? SQLiteValue("#f00") : SQLiteValue(),
                deleted ? SQLiteValue("2025-02-01T00:00:00Z") : SQLiteValue()});
    }
    // Inserts the row without looking up the entity or the tag. Every attachment shares one
    // created_at, so time can't decide the order of a list.
    void attach(const std::string& id, const std::string& type, const std::string& entity, const std::string& tagId,
                bool deleted = false) {
        db.run("insert into entity_tags (id, workspace_id, entity_type, entity_id, tag_id, created_at, deleted_at, "
               "revision) values (?, 'w', ?, ?, ?, '2025-01-01T00:00:00Z', ?, 2);",
               {id, type, entity, tagId, deleted ? SQLiteValue("2025-02-01T00:00:00Z") : SQLiteValue()});
    }
    // Neither end has to exist as a row, which lets the link list test use ids that were never
    // inserted.
    void link(const std::string& id, const std::string& fromType, const std::string& fromId,
              const std::string& toType, const std::string& toId, const std::string& relation,
              const std::string& createdAt = "2025-01-01T00:00:00Z", bool deleted = false) {
        db.run("insert into links (id, workspace_id, from_type, from_id, to_type, to_id, relation_type, created_at, "
               "deleted_at) values (?, 'w', ?, ?, ?, ?, ?, ?, ?);",
               {id, fromType, fromId, toType, toId, relation, createdAt,
                deleted ? SQLiteValue("2025-02-01T00:00:00Z") : SQLiteValue()});
    }
    // Keeps the order of the rows, so comparing the result checks sorting as well as membership.
    template <typename Record>
    static std::vector<std::string> ids(const std::vector<Record>& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(row.id);
        return out;
    }
    using Ids = std::vector<std::string>;
};

TEST_F(GraphReadsTest, TagListsAndAttachments) {
    tag("tag_red", "red");
    tag("tag_blue", "blue");
    // The names "archive" and "alpha" would sort ahead of "blue", so a deleted or foreign tag that
    // slipped through would show up first.
    tag("tag_gone", "archive", true);
    tag("tag_foreign", "alpha", false, "other");
    task("tsk_1");
    attach("et_1", "task", "tsk_1", "tag_red");
    attach("et_2", "task", "tsk_1", "tag_blue");
    attach("et_3", "task", "tsk_1", "tag_gone");
    // The same entity id under another type: this row must stay out of the task's tags and
    // attachments.
    attach("et_4", "note", "tsk_1", "tag_red");

    EXPECT_EQ(ids(store.listTags("w")), (Ids{"tag_blue", "tag_red"}));
    auto carried = store.tags("task", "tsk_1", "w");
    // An ASSERT, because carried[1] is read next.
    ASSERT_EQ(ids(carried), (Ids{"tag_blue", "tag_red"}));
    EXPECT_EQ(carried[1], (TagRecord{"tag_red", "w", "red", "#f00", std::nullopt, 3}));

    auto attachments = store.entityTags("task", "tsk_1", "w");
    ASSERT_EQ(attachments.size(), 3u);  // the deleted tag's attachment is itself live
    // The rows stand in order of tag_id: tag_blue, tag_gone, tag_red. Sorting by tag name would
    // have put tag_gone first, since its name is "archive".
    EXPECT_EQ(attachments[0]["tag_id"], "tag_blue");
    EXPECT_EQ(attachments[2]["tag_id"], "tag_red");
    // Comparing the whole object also shows that a live attachment has no deleted_at member.
    EXPECT_EQ(attachments[2], (nlohmann::json{{"id", "et_1"},
                                              {"workspace_id", "w"},
                                              {"entity_type", "task"},
                                              {"entity_id", "tsk_1"},
                                              {"tag_id", "tag_red"},
                                              {"created_at", "2025-01-01T00:00:00Z"},
                                              {"revision", 2}}));

    // Deletes the attachment and not the tag, which is enough to take tag_blue off the task.
    db.run("update entity_tags set deleted_at = 'x' where id = 'et_2';");
    EXPECT_EQ(ids(store.tags("task", "tsk_1", "w")), (Ids{"tag_red"}));
    auto all = store.listEntityTags("w");
    std::vector<std::string> order;
    for (const auto& row : all) order.push_back(row["id"].get<std::string>());
    // et_2 is gone after the update above, while et_3 stays although its tag is deleted. Both
    // entity types are listed.
    EXPECT_EQ(order, (Ids{"et_4", "et_3", "et_1"}));
}

TEST_F(GraphReadsTest, TasksOfATagSkipDeletedTasksButNotDeletedTags) {
    tag("tag_a", "a");
    tag("tag_gone", "gone", true);
    // tsk_1 is a day later than tsk_2, so the expected order differs from the order of the ids.
    task("tsk_1", "local", false, "w", "2025-01-02T00:00:00Z");
    task("tsk_2", "ics", false, "w", "2025-01-01T00:00:00Z");
    task("tsk_3");
    task("tsk_4");
    attach("et_1", "task", "tsk_1", "tag_a");
    attach("et_2", "task", "tsk_2", "tag_a");
    attach("et_3", "task", "tsk_3", "tag_a", true);
    attach("et_4", "task", "tsk_4", "tag_gone");
    // tsk_2 shows that a task from another source is included. tsk_3 is missing because its
    // attachment is deleted.
    EXPECT_EQ(ids(store.tasks("tag_a", "w")), (Ids{"tsk_2", "tsk_1"}));
    EXPECT_EQ(ids(store.tasks("tag_gone", "w")), (Ids{"tsk_4"}));

    db.run("update tasks set deleted_at = 'x' where id = 'tsk_1';");
    EXPECT_EQ(ids(store.tasks("tag_a", "w")), (Ids{"tsk_2"}));
    // Deleting a task hides it from the tag's list but leaves its attachment row readable.
    EXPECT_EQ(store.entityTags("task", "tsk_1", "w").size(), 1u);
    // deleted_at is still null here, so purged_at alone must hide the task.
    db.run("update tasks set purged_at = 'x' where id = 'tsk_2';");
    EXPECT_TRUE(store.tasks("tag_a", "w").empty());
    EXPECT_TRUE(store.tasks("tag_a", "other").empty());
}

TEST_F(GraphReadsTest, LinkedNotesAndTasksNeedALiveLocalOwner) {
    task("tsk_local");
    task("tsk_ics", "ics", false, "w", "2025-01-05T00:00:00Z");
    note("nte_a", "local", false, "2025-01-01T00:00:00Z");
    note("nte_b", "local", false, "2025-01-03T00:00:00Z");
    note("nte_gone", "local", true);
    note("nte_obsidian", "obsidian");
    // The first two links join the same pair in opposite directions, which tests both matching at
    // either end and the removal of duplicates.
    link("lnk_1", "task", "tsk_local", "note", "nte_a", "related");
    link("lnk_2", "note", "nte_a", "task", "tsk_local", "note-extracted-task");
    link("lnk_3", "note", "nte_b", "task", "tsk_local", "related");
    link("lnk_4", "task", "tsk_local", "note", "nte_gone", "related");
    link("lnk_5", "note", "nte_a", "task", "tsk_ics", "related");
    link("lnk_6", "note", "nte_obsidian", "task", "tsk_local", "related");
    // This link is deleted, so nte_obsidian is reached through lnk_6 alone.
    link("lnk_7", "task", "tsk_local", "note", "nte_obsidian", "related", "2025-01-01T00:00:00Z", true);

    // Newest note first (the note list's order); a note linked twice comes once.
    EXPECT_EQ(ids(store.linkedNotes("tsk_local", "w")), (Ids{"nte_b", "nte_obsidian", "nte_a"}));
    // lnk_5 does join this task to a live note, but the task asked about is not local. As the far
    // end of a link it is returned, as the next check shows.
    EXPECT_TRUE(store.linkedNotes("tsk_ics", "w").empty());
    // Tasks come oldest first, the opposite of notes.
    EXPECT_EQ(ids(store.linkedTasks("nte_a", "w")), (Ids{"tsk_local", "tsk_ics"}));
    EXPECT_TRUE(store.linkedTasks("nte_obsidian", "w").empty());
    EXPECT_TRUE(store.linkedTasks("nte_a", "other").empty());

    // A deleted task loses its own list and also disappears from the lists of notes linked to it.
    db.run("update tasks set deleted_at = 'x' where id = 'tsk_local';");
    EXPECT_TRUE(store.linkedNotes("tsk_local", "w").empty());
    EXPECT_EQ(ids(store.linkedTasks("nte_a", "w")), (Ids{"tsk_ics"}));
    db.run("update notes set deleted_at = 'x' where id = 'nte_a';");
    EXPECT_TRUE(store.linkedTasks("nte_a", "w").empty());
}

TEST_F(GraphReadsTest, EntityExistsByType) {
    task("tsk_1");
    note("nte_gone", "local", true);
    tag("tag_1", "t");
    // The note is now both deleted and purged, yet the table below expects it to exist: the check
    // asks for a row, not for a live one.
    db.run("update notes set purged_at = 'x' where id = 'nte_gone';");
    db.run("insert into customers (id, workspace_id, display_name, source, created_at, updated_at) "
           "values ('cus_1', 'w', 'C', 'local', 't', 't');");
    struct Case {
        const char* id;
        const char* type;
        const char* workspace;
        bool expected;
    };
    // The type is matched exactly, so "Task" fails. tag_1 has a row but still gives false, because
    // tags are not among the types looked up. A type containing a quote must give false and not an
    // SQL error.
    const Case cases[] = {
        {"tsk_1", "task", "w", true},       {"tsk_1", "task", "other", false}, {"tsk_1", "Task", "w", false},
        {"tsk_1", "note", "w", false},      {"nte_gone", "note", "w", true},   {"tag_1", "tag", "w", false},
        {"cus_1", "customer", "w", true},   {"msg_1", "message", "w", false},  {"att_1", "attachment", "w", false},
        {"tsk_1", "tsk'; drop", "w", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.entityExists(c.id, c.type, c.workspace), c.expected) << c.id << " " << c.type;
    }
}

TEST_F(GraphReadsTest, LinkListsFilterAndOrder) {
    link("lnk_b", "task", "tsk_1", "note", "nte_1", "related", "2025-01-02T00:00:00Z");
    link("lnk_a", "note", "nte_1", "task", "tsk_2", "related", "2025-01-02T00:00:00Z");
    // 1735689600 is 2025-01-01T00:00:00Z, earlier than both.
    link("lnk_c", "customer", "cus_1", "message", "msg_1", "about", "unix:1735689600");
    link("lnk_d", "task", "tsk_1", "note", "nte_2", "related", "2025-01-03T00:00:00Z", true);

    // lnk_a and lnk_b share a timestamp, and the lower id goes first.
    EXPECT_EQ(ids(store.listLinks("w", std::nullopt, std::nullopt, false)), (Ids{"lnk_c", "lnk_a", "lnk_b"}));
    EXPECT_EQ(ids(store.listLinks("w", std::nullopt, std::nullopt, true)),
              (Ids{"lnk_c", "lnk_a", "lnk_b", "lnk_d"}));
    EXPECT_EQ(ids(store.listLinks("w", "task", "tsk_1", false)), (Ids{"lnk_b"}));
    EXPECT_EQ(ids(store.listLinks("w", "task", "tsk_1", true)), (Ids{"lnk_b", "lnk_d"}));
    // nte_1 is the target of lnk_b and the origin of lnk_a; the filter matches either end.
    EXPECT_EQ(ids(store.listLinks("w", "note", "nte_1", false)), (Ids{"lnk_a", "lnk_b"}));
    // A type without an id finds nothing, although several links have a note at one end.
    EXPECT_TRUE(store.listLinks("w", "note", std::nullopt, true).empty());
    EXPECT_TRUE(store.listLinks("other", std::nullopt, std::nullopt, true).empty());

    // Takes an id without a type and leaves out deleted links, which is why nte_2 gives an empty
    // list below.
    auto touching = store.linksTouching("nte_1", "w");
    EXPECT_EQ(ids(touching), (Ids{"lnk_a", "lnk_b"}));
    EXPECT_EQ(touching[1], (LinkRecord{"lnk_b", "w", "task", "tsk_1", "note", "nte_1", "related",
                                       "2025-01-02T00:00:00Z", std::nullopt, 0}));
    EXPECT_EQ(store.listLinks("w", "task", "tsk_1", true)[1].deletedAt,
              std::optional<std::string>("2025-02-01T00:00:00Z"));
    EXPECT_TRUE(store.linksTouching("nte_2", "w").empty());
}

TEST_F(GraphReadsTest, SmartListsReadEveryColumnAndOrderPinnedFirst) {
    // The rows cover text that is not JSON, a filter value of the wrong type, an operator in upper
    // case, an archived list and a list in another workspace.
    db.run("insert into smart_lists (id, workspace_id, name, filters_json, operator, pinned, archived, "
           "manual_order, parent_id, created_at, updated_at, icon_key, note_filters, color, color_priority) values "
           "('sml_plain', 'w', 'Plain', '{\"status\":\"open\"}', 'and', 0, 0, 1, null, 'c1', 'u1', null, null, "
           "null, null),"
           "('sml_pinned', 'w', 'Pinned', 'not json', 'or', 1, 0, 5, 'sml_plain', 'c2', 'u2', 'star', '{}', "
           "'#00f', 7),"
           "('sml_upper', 'w', 'Upper', '{\"status\":1}', 'OR', 0, 0, 1, null, 'c0', 'u0', null, null, null, null),"
           "('sml_archived', 'w', 'Old', '{}', 'and', 1, 1, 0, null, 'c3', 'u3', null, null, null, null),"
           "('sml_foreign', 'other', 'X', '{}', 'and', 0, 0, 0, null, 'c', 'u', null, null, null, null);");

    auto lists = store.listSmartLists("w", false);
    // Pinned lists lead even with a higher manual_order, here 5 against 1. sml_upper and sml_plain
    // tie at 1, and the one with the earlier timestamps goes first although its id and name sort
    // later.
    EXPECT_EQ(ids(lists), (Ids{"sml_pinned", "sml_upper", "sml_plain"}));
    EXPECT_EQ(ids(store.listSmartLists("w", true)), (Ids{"sml_archived", "sml_pinned", "sml_upper", "sml_plain"}));

    SmartListRecord pinned;
    pinned.id = "sml_pinned";
    pinned.workspaceId = "w";
    pinned.name = "Pinned";
    // Text that can't be parsed is kept as it stands and does not make the read fail.
    pinned.filtersRaw = "not json";
    pinned.op = SmartListOperator::or_;
    pinned.pinned = true;
    pinned.order = 5;
    pinned.parentId = "sml_plain";
    pinned.iconKey = "star";
    pinned.noteFilters = "{}";
    pinned.color = "#00f";
    pinned.colorPriority = 7;
    pinned.createdAt = "c2";
    pinned.updatedAt = "u2";
    EXPECT_EQ(lists[0], pinned);
    EXPECT_EQ(lists[0].effectiveFiltersJSON(), "not json");

    EXPECT_EQ(lists[1].op, SmartListOperator::and_);  // only "or" exactly reads as or
    // The status in this row is a number where text is expected, so it is dropped and the filters
    // come out empty.
    EXPECT_TRUE(lists[1].filters.isEmpty());
    EXPECT_EQ(lists[2].filters.status, std::optional<std::string>("open"));
    EXPECT_FALSE(lists[2].parentId);
    EXPECT_FALSE(lists[2].colorPriority);
    // The archived list is pinned with manual_order 0, which places it ahead of sml_pinned.
    EXPECT_TRUE(store.listSmartLists("w", true)[0].archived);
}

}  // namespace
