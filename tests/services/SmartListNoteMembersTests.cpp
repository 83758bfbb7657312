/*
 * Runs the set, list and replace calls for smart list note members, exclusions and atom references
 * against a SQLite store in a temporary directory. The fixture seeds two workspaces with lists and
 * notes by raw SQL; a test then calls the service functions and compares their replies with the
 * rows left in the tables. The writing calls take the fixture's clock, so moving it between calls
 * shows which times are kept and which are renewed. Calls that must be refused go through
 * expectInvalidField, which also checks the field named in the error.
 */
#include "core/services/SmartListNoteMembers.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/StoreFixture.h"

#include <gtest/gtest.h>

using namespace corvelane;
using nlohmann::json;

namespace {

// Declaration order matters here: the directory must exist before the store opens its file in it,
// and db is a reference obtained from that store. Destruction runs in reverse, so the store goes
// before its directory.
class SmartListNoteMembersTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);
    FixedClock clock{"2025-05-01T08:00:00Z"};

    // Seeds 'w' with an active list, an archived one and two notes. The ids ending in _x belong to
    // 'other' and serve the cross-workspace checks. The seeded times are the plain text 't', so
    // they can't be mistaken for a time from the clock.
    void SetUp() override {
        db.run("insert into workspaces (id, name, created_at, updated_at) values ('w', 'W', 't', 't'), "
               "('other', 'O', 't', 't');");
        list("sml_a", "w");
        list("sml_b", "w", true);
        list("sml_x", "other");
        note("nte_1", "w");
        note("nte_2", "w");
        note("nte_x", "other");
    }
    void list(const std::string& id, const std::string& workspace, bool archived = false) {
        db.run("insert into smart_lists (id, workspace_id, name, filters_json, archived, created_at, updated_at) "
               "values (?, ?, 'L', '{}', ?, 't', 't');",
               {id, workspace, archived ? 1 : 0});
    }
    void note(const std::string& id, const std::string& workspace) {
        db.run("insert into notes (id, workspace_id, title, created_at, updated_at) values (?, ?, 'N', 't', 't');",
               {id, workspace});
    }
    // Collects one column as JSON text, which is why expected strings carry their own quotes: the
    // value sml_a comes back as "sml_a" with the quotes included. The key must be present in every
    // row, because operator[] on a const json can't insert a missing one.
    std::vector<std::string> field(const std::vector<json>& rows, const char* key) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(row[key].dump());
        return out;
    }
};

// Fails when the body returns normally and when the error is an invalidField for another field. An
// exception of another type isn't caught here and ends the test as a failure.
template <typename Body>
void expectInvalidField(Body body, const char* field) {
    try {
        body();
        ADD_FAILURE() << "expected invalidField " << field;
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error, SQLiteTaskStoreError::invalidField(field)) << error.describe();
    }
}

TEST_F(SmartListNoteMembersTest, MembersAreRevivedWithTheirFirstCreationTime) {
    json reply = setReactSmartListNoteMember(store, "sml_a", "nte_1", 2.0, "w", true, clock);
    EXPECT_EQ(reply, (json{{"list_id", "sml_a"},
                           {"note_id", "nte_1"},
                           {"manual_order", 2.0},
                           {"created_at", "2025-05-01T08:00:00Z"},
                           {"deleted_at", nullptr}}));

    clock.set("2025-05-02T08:00:00Z");
    // The reply echoes the call, not the stored row: it carries the second day's time and a null
    // order. The listing below shows what was stored, which is the first creation time and an
    // order of 0.0, so the earlier 2.0 isn't kept when the order is omitted.
    reply = setReactSmartListNoteMember(store, "sml_a", "nte_1", std::nullopt, "w", true, clock);
    EXPECT_EQ(reply["created_at"], "2025-05-02T08:00:00Z");
    EXPECT_EQ(reply["manual_order"], nullptr);
    auto members = listReactSmartListNoteMembers(store, "w");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0], (json{{"list_id", "sml_a"},
                                {"note_id", "nte_1"},
                                {"manual_order", 0.0},
                                {"created_at", "2025-05-01T08:00:00Z"},
                                {"deleted_at", nullptr}}));

    // Removal only stamps deleted_at. The row stays in the table, as the count shows, and the
    // listing leaves it out.
    clock.set("2025-05-03T08:00:00Z");
    reply = setReactSmartListNoteMember(store, "sml_a", "nte_1", std::nullopt, "w", false, clock);
    EXPECT_EQ(reply["deleted_at"], "2025-05-03T08:00:00Z");
    EXPECT_TRUE(listReactSmartListNoteMembers(store, "w").empty());
    EXPECT_EQ(db.int64("select count(*) from smart_list_note_members where deleted_at = '2025-05-03T08:00:00Z';"), 1);

    // Removing what is not there writes nothing but still answers with the call's time.
    reply = setReactSmartListNoteMember(store, "sml_a", "nte_2", std::nullopt, "w", false, clock);
    EXPECT_EQ(reply["deleted_at"], "2025-05-03T08:00:00Z");
    EXPECT_EQ(db.int64("select count(*) from smart_list_note_members;"), 1);

    // Adding the pair again revives the same row: deleted_at is cleared and the order becomes 5.0,
    // while created_at is still the first day although the clock stands at the third.
    setReactSmartListNoteMember(store, "sml_a", "nte_1", 5.0, "w", true, clock);
    members = listReactSmartListNoteMembers(store, "w");
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0]["deleted_at"], nullptr);
    EXPECT_EQ(members[0]["manual_order"], 5.0);
    EXPECT_EQ(members[0]["created_at"], "2025-05-01T08:00:00Z");
    // Counts can't be negative, so a sum of zero proves that both tables are empty: these member
    // writes are neither audited nor queued for sync.
    EXPECT_EQ(db.int64("select count(*) from write_audit;") + db.int64("select count(*) from sync_outbox;"), 0);
}

TEST_F(SmartListNoteMembersTest, MembersListInOrderAndStayInTheirWorkspace) {
    // The rows are added out of order on purpose. In sml_a, nte_1 with order 1.0 must come before
    // nte_2 with 3.0 although it was added later; in sml_b, nte_1 without an order comes before
    // nte_2 with 1.0.
    setReactSmartListNoteMember(store, "sml_b", "nte_1", std::nullopt, "w", true, clock);  // archived list
    setReactSmartListNoteMember(store, "sml_a", "nte_2", 3.0, "w", true, clock);
    setReactSmartListNoteMember(store, "sml_a", "nte_1", 1.0, "w", true, clock);
    setReactSmartListNoteMember(store, "sml_x", "nte_x", std::nullopt, "other", true, clock);
    db.run("update notes set deleted_at = 'x' where id = 'nte_2';");
    setReactSmartListNoteMember(store, "sml_b", "nte_2", 1.0, "w", true, clock);  // archived note

    // Four rows are expected, so neither the archived list nor the note with deleted_at set hides
    // a membership.
    auto members = listReactSmartListNoteMembers(store, "w");
    EXPECT_EQ(field(members, "list_id"), (std::vector<std::string>{"\"sml_a\"", "\"sml_a\"", "\"sml_b\"",
                                                                    "\"sml_b\""}));
    EXPECT_EQ(field(members, "note_id"), (std::vector<std::string>{"\"nte_1\"", "\"nte_2\"", "\"nte_1\"",
                                                                    "\"nte_2\""}));
    EXPECT_EQ(listReactSmartListNoteMembers(store, "other").size(), 1u);

    // Both ids must belong to the workspace passed in, and the error names the one that doesn't.
    expectInvalidField([&] { setReactSmartListNoteMember(store, "sml_x", "nte_1", 1.0, "w", true, clock); }, "list_id");
    expectInvalidField([&] { setReactSmartListNoteMember(store, "sml_a", "nte_x", 1.0, "w", true, clock); }, "note_id");
    // A note with only deleted_at set was accepted above; once purged_at is set it counts as
    // unknown. The refused exclusion must leave no row behind.
    db.run("update notes set purged_at = 'x' where id = 'nte_2';");
    expectInvalidField([&] { setReactSmartListNoteExclusion(store, "sml_a", "nte_2", "w", true, clock); }, "note_id");
    EXPECT_EQ(db.int64("select count(*) from smart_list_note_exclusions;"), 0);
}

TEST_F(SmartListNoteMembersTest, ExclusionsAreIndependentOfMembers) {
    setReactSmartListNoteMember(store, "sml_a", "nte_1", 1.0, "w", true, clock);
    json reply = setReactSmartListNoteExclusion(store, "sml_a", "nte_1", "w", true, clock);
    EXPECT_EQ(reply, (json{{"list_id", "sml_a"},
                           {"note_id", "nte_1"},
                           {"created_at", "2025-05-01T08:00:00Z"},
                           {"deleted_at", nullptr}}));
    // The same pair can be a member and an exclusion at once; setting or clearing one leaves the
    // other as it was.
    EXPECT_EQ(listReactSmartListNoteMembers(store, "w").size(), 1u);
    EXPECT_EQ(listReactSmartListNoteExclusions(store, "w").size(), 1u);

    clock.set("2025-05-02T08:00:00Z");
    setReactSmartListNoteExclusion(store, "sml_a", "nte_1", "w", false, clock);
    EXPECT_TRUE(listReactSmartListNoteExclusions(store, "w").empty());
    EXPECT_EQ(listReactSmartListNoteMembers(store, "w").size(), 1u);
    setReactSmartListNoteExclusion(store, "sml_a", "nte_1", "w", true, clock);
    auto exclusions = listReactSmartListNoteExclusions(store, "w");
    ASSERT_EQ(exclusions.size(), 1u);
    // A revived exclusion keeps its first creation time, as members do, even though the clock has
    // moved on a day.
    EXPECT_EQ(exclusions[0]["created_at"], "2025-05-01T08:00:00Z");
    EXPECT_TRUE(listReactSmartListNoteExclusions(store, "other").empty());
}

TEST_F(SmartListNoteMembersTest, ReplacingAtomReferencesKeepsOnlyWellFormedOnes) {
    // One reference comes from nte_1 and must be replaced; the other comes from nte_2 and must
    // survive.
    db.run("insert into smart_list_atom_refs (list_id, owner_type, owner_id, source_note_id, created_at) values "
           "('sml_a', 'task', 'tsk_old', 'nte_1', 'c0'), ('sml_b', 'note', 'nte_2', 'nte_2', 'c0');");
    // An already deleted reference of nte_1. The later count of exactly 2 rows for that note shows
    // that replacing removes such rows physically too.
    db.run("insert into smart_list_atom_refs (list_id, owner_type, owner_id, source_note_id, created_at, "
           "deleted_at) values ('sml_b', 'task', 'tsk_removed', 'nte_1', 'c0', 'gone');");
    // Of ten entries only the first and third are kept. The first names nte_2 as its source, but
    // the note passed to the call wins. The third has the same list and owner as the seeded row of
    // nte_2, yet both remain because their source notes differ. The rest fall out as a duplicate,
    // an owner type that is misspelt in case or not accepted, an empty id, a list not found in
    // this workspace, or a value that isn't an object.
    std::vector<json> refs = {
        {{"list_id", "sml_a"}, {"owner_type", "task"}, {"owner_id", "tsk_1"}, {"source_task_title", "Buy"},
         {"created_at", "c1"}, {"updated_at", "u1"}, {"source_note_id", "nte_2"}},
        {{"list_id", "sml_a"}, {"owner_type", "task"}, {"owner_id", "tsk_1"}, {"source_task_title", "Buy"},
         {"created_at", "c9"}},  // same key: the first stays
        {{"list_id", "sml_b"}, {"owner_type", "note"}, {"owner_id", "nte_2"}, {"created_at", 5}},
        {{"list_id", "sml_a"}, {"owner_type", "Task"}, {"owner_id", "tsk_2"}},
        {{"list_id", "sml_a"}, {"owner_type", "list"}, {"owner_id", "tsk_2"}},
        {{"list_id", "sml_a"}, {"owner_type", "task"}, {"owner_id", ""}},
        {{"list_id", ""}, {"owner_type", "task"}, {"owner_id", "tsk_3"}},
        {{"list_id", "sml_missing"}, {"owner_type", "task"}, {"owner_id", "tsk_4"}},
        {{"list_id", "sml_x"}, {"owner_type", "task"}, {"owner_id", "tsk_5"}},  // another workspace's list
        json("not a map"),
    };
    auto all = replaceReactNoteSmartListAtomRefs(store, "nte_1", refs, "w", clock);

    auto mine = reactSmartListAtomRefs(store, "nte_1", "w");
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0], (json{{"list_id", "sml_a"},
                             {"owner_type", "task"},
                             {"owner_id", "tsk_1"},
                             {"source_note_id", "nte_1"},
                             {"source_task_title", "Buy"},
                             {"created_at", "c1"},
                             {"updated_at", "u1"},
                             {"deleted_at", nullptr}}));
    // A missing title becomes an empty string. The numeric created_at and the absent updated_at
    // both fall back to the clock.
    EXPECT_EQ(mine[1]["source_task_title"], "");
    EXPECT_EQ(mine[1]["created_at"], "2025-05-01T08:00:00Z");
    EXPECT_EQ(mine[1]["updated_at"], "2025-05-01T08:00:00Z");
    // The reply is the workspace's whole set: the other note's reference too.
    EXPECT_EQ(all.size(), 3u);
    EXPECT_EQ(db.int64("select count(*) from smart_list_atom_refs where source_note_id = 'nte_1';"), 2);
    EXPECT_EQ(db.int64("select count(*) from smart_list_atom_refs where list_id = 'sml_x';"), 0);

    // An empty set is a valid replacement that clears the note's references; the one left in the
    // reply belongs to nte_2.
    EXPECT_EQ(replaceReactNoteSmartListAtomRefs(store, "nte_1", {}, "w", clock).size(), 1u);
    EXPECT_TRUE(reactSmartListAtomRefs(store, "nte_1", "w").empty());
    expectInvalidField([&] { replaceReactNoteSmartListAtomRefs(store, "nte_x", refs, "w", clock); }, "note_id");
    EXPECT_TRUE(listReactSmartListAtomRefs(store, "other").empty());
}

TEST_F(SmartListNoteMembersTest, AFailedReplaceKeepsTheOldReferences) {
    replaceReactNoteSmartListAtomRefs(
        store, "nte_1", {{{"list_id", "sml_a"}, {"owner_type", "task"}, {"owner_id", "tsk_1"}}}, "w", clock);
    // A trigger that refuses one insert stands in for a failing statement.
    db.execute("create trigger refuse before insert on smart_list_atom_refs when new.owner_id = 'tsk_bad' "
               "begin select raise(abort, 'refused'); end;");
    // The acceptable entry stands before the refused one, so the call fails on a set that is
    // partly valid.
    std::vector<json> refs = {{{"list_id", "sml_a"}, {"owner_type", "task"}, {"owner_id", "tsk_2"}},
                              {{"list_id", "sml_a"}, {"owner_type", "task"}, {"owner_id", "tsk_bad"}}};
    EXPECT_THROW(replaceReactNoteSmartListAtomRefs(store, "nte_1", refs, "w", clock), SQLiteTaskStoreError);
    auto kept = reactSmartListAtomRefs(store, "nte_1", "w");
    // Finding tsk_1 alone shows that the replacement is all or nothing: neither the removal of the
    // old reference nor the insert of tsk_2 lasts.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["owner_id"], "tsk_1");
}

}  // namespace
