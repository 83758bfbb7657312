/*
 * Checks how adoptWorkspace moves the rows of one workspace into another inside a real database
 * file. Tests plant rows by direct SQL, call the store, and then compare single rows or whole
 * snapshots. Three outcomes are covered: rows move under the target's id, imported records and
 * tags the target already holds are merged into its rows, or the move is refused and the database
 * is left as it was. Several tests also follow the outbox, whose queued payloads have to agree
 * with the rows after the move.
 */
#include "RemoteChangeFixture.h"
#include "core/store/StoreConnection.h"

#include <gtest/gtest.h>

#include <set>

using namespace corvelane;
using test::rowOf;

namespace {

// The tables whose rows are expected to change workspace. A table added here also needs a row in
// fillEveryMovedTable, because an empty table would pass the comparison without testing anything.
// task_history_events is left out on purpose, as its rows stay with the source.
const char* const kMovedTables[] = {"tasks",          "notes",       "tags",        "entity_tags", "links",
                                    "note_task_items", "smart_lists", "smart_list_members", "task_quadrants",
                                    "customers",      "messages",    "attachments", "sync_outbox", "write_audit"};

class StoreAdoptionTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    // Direct SQL in the tests goes through the store's own connection, so it sees the store's
    // writes at once. The reference depends on store, which must be declared before it.
    SQLiteDatabase& db = StoreConnection::of(store);

    // Only the source exists at the start. A test that needs "account" beforehand adds it, and the
    // others leave its creation to the adoption.
    void SetUp() override { addWorkspace("local"); }

    void addWorkspace(const std::string& id) {
        db.run("insert into workspaces (id, name, created_at, updated_at) values (?, 'W', 't0', 't0');", {id});
    }
    // The defaults describe a task made locally: source "local" and a null external id, so it has
    // no imported identity that could clash with another task.
    void addTask(const std::string& id, const std::string& workspaceId, const std::string& source = "local",
                 const std::optional<std::string>& externalId = std::nullopt) {
        db.run("insert into tasks (id, workspace_id, title, source, external_id, created_at, updated_at) "
               "values (?, ?, 'task', ?, ?, 'c', 'u');",
               {id, workspaceId, source, externalId});
    }
    void queue(const std::string& workspaceId, const std::string& type, const std::string& id,
               const nlohmann::json& payload) {
        // The outbox row is written inside a store transaction, and its payload is taken as given,
        // so a test can queue one that lacks keys or differs from the row it names.
        store.transaction([&] { store.enqueueOutbox(workspaceId, type, id, "update", payload, "c"); });
    }
    // Puts a row into each of the moved tables and one into the history, tied together: the tag,
    // links, list, quadrant and outbox rows lead to tsk_1 or nte_1, and msg_1 belongs to cus_1.
    // The ids are fixed, so a test calls this once. The identities crm/c-1 and chat/m-1 are used
    // again by the merge test, which plants the same ones in the target.
    void fillEveryMovedTable(const std::string& ws) {
        addTask("tsk_1", ws);
        db.run("insert into notes (id, workspace_id, title, created_at, updated_at) values ('nte_1', ?, 'n', 'c', 'u');",
               {ws});
        db.run("insert into tags (id, workspace_id, name, created_at, updated_at) values ('tag_1', ?, 'home', 'c', 'u');",
               {ws});
        db.run("insert into entity_tags (id, workspace_id, entity_type, entity_id, tag_id, created_at) "
               "values ('et_1', ?, 'task', 'tsk_1', 'tag_1', 'c');",
               {ws});
        db.run("insert into links (id, workspace_id, from_type, from_id, to_type, to_id, relation_type, created_at) "
               "values ('lnk_1', ?, 'note', 'nte_1', 'task', 'tsk_1', 'related-to', 'c');",
               {ws});
        db.run("insert into note_task_items (id, workspace_id, note_id, task_id, position, title, created_at, "
               "updated_at) values ('nti_1', ?, 'nte_1', 'tsk_1', 0, 'task', 'c', 'u');",
               {ws});
        db.run("insert into smart_lists (id, workspace_id, name, filters_json, created_at, updated_at) "
               "values ('sml_1', ?, 'L', '{}', 'c', 'u');",
               {ws});
        db.run("insert into smart_list_members (smart_list_id, task_id, workspace_id) values ('sml_1', 'tsk_1', ?);",
               {ws});
        db.run("insert into task_quadrants (task_id, workspace_id, quadrant, created_at, updated_at) "
               "values ('tsk_1', ?, 'q1', 'c', 'u');",
               {ws});
        db.run("insert into customers (id, workspace_id, display_name, source, external_id, created_at, updated_at) "
               "values ('cus_1', ?, 'C', 'crm', 'c-1', 'c', 'u');",
               {ws});
        db.run("insert into messages (id, workspace_id, customer_id, conversation_id, source, external_id, "
               "sender_type, sent_at, imported_at) values ('msg_1', ?, 'cus_1', 'conv', 'chat', 'm-1', 'customer', "
               "'s', 'i');",
               {ws});
        db.run("insert into attachments (id, workspace_id, owner_type, owner_id, file_name, created_at, updated_at) "
               "values ('att_1', ?, 'note', 'nte_1', 'f.pdf', 'c', 'u');",
               {ws});
        // The keys are out of order and one value holds a slash, so the rewritten payload shows
        // whether it went through the canonical writer.
        queue(ws, "task", "tsk_1", {{"z", 1}, {"workspace_id", ws}, {"a", "x/y"}});
        store.recordAudit(ws, "task", "tsk_1", "create", {{"title", "task"}}, "c", "local_user");
        db.run("insert into task_history_events (id, workspace_id, task_id, event_type, created_at) "
               "values ('the_local_1', ?, 'tsk_1', 'created', 'c');",
               {ws});
    }
    std::int64_t rowsOf(const std::string& table, const std::string& workspaceId) {
        // A table name cannot be a bound parameter, so it is joined into the text. Callers pass
        // fixed names.
        return db.int64("select count(*) from " + table + " where workspace_id = ?;", {workspaceId});
    }
};

TEST_F(StoreAdoptionTest, MovesEveryTableWholeAndRewritesEveryQueuedPayloadOfTheTarget) {
    fillEveryMovedTable("local");
    addWorkspace("account");
    // This row is already in the target, already pushed, has no workspace_id and is not in
    // canonical form. The adoption rewrites the payloads of the whole target, not only of the rows
    // that arrive, so it must change too.
    db.run("insert into sync_outbox (id, workspace_id, entity_type, entity_id, operation, payload_json, status, "
           "created_at) values ('out_target', 'account', 'note', 'nte_9', 'update', '{\"b\":1,\"a\":\"p/q\"}', "
           "'pushed', 'c');");
    nlohmann::json before;
    for (const char* table : kMovedTables) before[table] = test::tableRows(db, table);
    nlohmann::json historyBefore = test::tableRows(db, "task_history_events");

    store.adoptWorkspace("local", "account");

    for (const char* table : kMovedTables) {
        EXPECT_EQ(rowsOf(table, "local"), 0) << table;
        nlohmann::json expected = before[table];
        // The expected rows are the old ones with nothing but workspace_id replaced. Any other
        // column that changed on the way, such as a timestamp or a revision, makes the comparison
        // fail.
        for (auto& row : expected) {
            row["workspace_id"] = "account";
        }
        nlohmann::json after = test::tableRows(db, table);
        // Payloads are the one further difference, so they are checked as exact text and then
        // removed from both sides. The remaining outbox columns, status included, still have to
        // match.
        if (std::string(table) == "sync_outbox") {
            ASSERT_EQ(after.size(), 2u);
            EXPECT_EQ(after[0]["payload_json"], R"({"a":"x\/y","workspace_id":"account","z":1})");
            EXPECT_EQ(after[1]["payload_json"], R"({"a":"p\/q","b":1,"workspace_id":"account"})");
            for (auto& row : after) row.erase("payload_json");
            for (auto& row : expected) row.erase("payload_json");
        }
        EXPECT_EQ(after, expected) << table;
    }
    // History events keep the source's workspace id, and the source's own workspace row is kept as
    // well.
    EXPECT_EQ(test::tableRows(db, "task_history_events"), historyBefore);
    EXPECT_EQ(db.int64("select count(*) from workspaces where id = 'local';"), 1);
}

TEST_F(StoreAdoptionTest, CreatesTheTargetWorkspaceAndAddsMissingWorkspaceKeys) {
    addTask("tsk_1", "local");
    // The payload names no workspace at all. The adoption has to add the key, not merely replace
    // an existing value.
    queue("local", "task", "tsk_1", {{"title", "no workspace key"}});
    store.adoptWorkspace("local", "account");
    auto workspace = rowOf(db, "workspaces", "account");
    EXPECT_EQ(workspace["name"], "Corvelane");
    EXPECT_EQ(workspace["region"], "cn");
    EXPECT_TRUE(test::isSystemTime(workspace["created_at"]));
    EXPECT_EQ(store.pendingOutboxItems("account").at(0).payloadJson,
              R"({"title":"no workspace key","workspace_id":"account"})");
}

TEST_F(StoreAdoptionTest, NothingToMoveChangesNothing) {
    addTask("tsk_1", "local");
    nlohmann::json before = test::storeSnapshot(db);
    // Source and target are the same here, which must be a no-op and not a pass that rewrites
    // payloads or timestamps.
    store.adoptWorkspace("local", "local");
    EXPECT_EQ(test::storeSnapshot(db), before);

    // Customers and messages alone do not count as something to move: they stay where they are and
    // the target workspace is not even created. In the other tests they travel because the source
    // also holds tasks or similar rows.
    addWorkspace("crm_only");
    db.run("insert into customers (id, workspace_id, display_name, source, created_at, updated_at) "
           "values ('cus_1', 'crm_only', 'C', 'crm', 'c', 'u');");
    db.run("insert into messages (id, workspace_id, conversation_id, source, external_id, sender_type, sent_at, "
           "imported_at) values ('msg_1', 'crm_only', 'conv', 'chat', 'm-1', 'customer', 's', 'i');");
    before = test::storeSnapshot(db);
    store.adoptWorkspace("crm_only", "account");
    EXPECT_EQ(test::storeSnapshot(db), before);
    EXPECT_EQ(db.int64("select count(*) from workspaces where id = 'account';"), 0);
    EXPECT_EQ(rowsOf("customers", "crm_only"), 1);
}

TEST_F(StoreAdoptionTest, TheSameImportedItemInBothWorkspacesRefusesTheWholeMove) {
    addWorkspace("account");
    // None of these five tasks clash. tsk_a and tsk_b have null external ids, tsk_c and tsk_d
    // differ in external id, and tsk_c and tsk_e share "same-event" but come from different
    // sources. Only source and external id together identify an imported task. With tsk_1 the
    // target ends up with six.
    addTask("tsk_a", "local", "local", std::nullopt);
    addTask("tsk_b", "account", "local", std::nullopt);
    addTask("tsk_c", "local", "ics", "same-event");
    addTask("tsk_d", "account", "ics", "other-event");
    addTask("tsk_e", "account", "reminders", "same-event");
    fillEveryMovedTable("local");
    store.adoptWorkspace("local", "account");
    EXPECT_EQ(rowsOf("tasks", "account"), 6);

    addWorkspace("second");
    // tsk_c now belongs to the target, so this task has the same ics/same-event identity. Imported
    // tasks are not merged: the whole move is refused, and nte_2, which has no counterpart yet,
    // must not move either.
    addTask("tsk_f", "second", "ics", "same-event");
    db.run("insert into notes (id, workspace_id, title, source, external_id, created_at, updated_at) "
           "values ('nte_2', 'second', 'n', 'obsidian', 'a.md', 'c', 'u');");
    nlohmann::json before = test::storeSnapshot(db);
    EXPECT_EQ(test::storeError([&] { store.adoptWorkspace("second", "account"); }),
              SQLiteTaskStoreError::workspaceAdoptionConflict("account"));
    EXPECT_EQ(test::storeSnapshot(db), before);

    // With the clashing task gone, a note with the same obsidian/a.md identity on both sides is
    // enough to refuse the move again.
    db.run("delete from tasks where id = 'tsk_f';");
    db.run("insert into notes (id, workspace_id, title, source, external_id, created_at, updated_at) "
           "values ('nte_3', 'account', 'n', 'obsidian', 'a.md', 'c', 'u');");
    EXPECT_EQ(test::storeError([&] { store.adoptWorkspace("second", "account"); }),
              SQLiteTaskStoreError::workspaceAdoptionConflict("account"));
}

TEST_F(StoreAdoptionTest, ACursorMovesOnlyIntoATargetWithoutOne) {
    struct Case {
        std::optional<std::string> sourceCursor;
        bool sourceRow;
        std::optional<std::string> targetCursor;
        std::optional<std::string> expectedTarget;
        bool sourceRowRemains;
    };
    // In order: a source cursor goes to a target without one; a target's cursor wins and the
    // source's is dropped; a source row whose cursor is null has nothing to give and stays; with
    // no cursor on either side none appears.
    const Case cases[] = {
        {"c-src", true, std::nullopt, "c-src", false},
        {"c-src", true, "c-tgt", "c-tgt", false},
        {std::nullopt, true, "c-tgt", "c-tgt", true},
        {std::nullopt, false, std::nullopt, std::nullopt, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Each case gets its own pair, from0 and to0, then from1 and to1, so no cursor is left
        // over from the case before.
        std::string from = "from" + std::to_string(index);
        std::string to = "to" + std::to_string(index++);
        addWorkspace(from);
        // Without a task the source would have nothing to move, and the adoption would stop before
        // it reached the cursor.
        addTask("tsk_" + from, from);
        if (c.sourceRow) db.run("insert into sync_state (workspace_id, cursor) values (?, ?);", {from, c.sourceCursor});
        if (c.targetCursor) store.setSyncCursor(*c.targetCursor, to);
        store.adoptWorkspace(from, to);
        EXPECT_EQ(store.syncCursor(to), c.expectedTarget) << from;
        EXPECT_EQ(db.int64("select count(*) from sync_state where workspace_id = ?;", {from}) == 1,
                  c.sourceRowRemains)
            << from;
    }
}

TEST_F(StoreAdoptionTest, AdoptingAgainFindsNothingToMove) {
    fillEveryMovedTable("local");
    // Afterwards the source still has its workspace row and its history event. Neither may count
    // as something to move, or the second call would change the snapshot.
    store.adoptWorkspace("local", "account");
    nlohmann::json after = test::storeSnapshot(db);
    store.adoptWorkspace("local", "account");
    EXPECT_EQ(test::storeSnapshot(db), after);
}

TEST_F(StoreAdoptionTest, ImportedRecordsTheTargetAlreadyHoldsAreMergedIntoTheTargetsRows) {
    fillEveryMovedTable("local");
    addWorkspace("account");
    // cus_9 has the identity crm/c-1 of cus_1, and msg_9 the identity chat/m-1 of msg_1. Unlike
    // tasks and notes, such records do not refuse the move: the target's row wins and references
    // are turned towards it.
    db.run("insert into customers (id, workspace_id, display_name, source, external_id, created_at, updated_at) "
           "values ('cus_9', 'account', 'Target', 'crm', 'c-1', 'c', 'u');");
    db.run("insert into messages (id, workspace_id, customer_id, conversation_id, source, external_id, sender_type, "
           "sent_at, imported_at) values ('msg_9', 'account', 'cus_9', 'conv', 'chat', 'm-1', 'customer', 's', 'i');");
    // A second message of the merged customer, and what points at the messages.
    db.run("insert into messages (id, workspace_id, customer_id, conversation_id, source, external_id, sender_type, "
           "sent_at, imported_at) values ('msg_2', 'local', 'cus_1', 'conv', 'chat', 'm-2', 'customer', 's', 'i');");
    db.run("update tasks set source_message_id = 'msg_1' where id = 'tsk_1';");
    // att_2 and att_9 share chat/a-1, so att_2 will be merged away. att_3 has no counterpart and
    // moves, but its owner cus_1 does not, so its owner_id must become cus_9.
    db.run("insert into attachments (id, workspace_id, owner_type, owner_id, source, external_id, file_name, "
           "created_at, updated_at) values ('att_2', 'local', 'message', 'msg_1', 'chat', 'a-1', 'g.png', 'c', 'u'), "
           "('att_9', 'account', 'message', 'msg_9', 'chat', 'a-1', 'g.png', 'c', 'u'), "
           "('att_3', 'local', 'customer', 'cus_1', 'crm', 'a-3', 'card.vcf', 'c', 'u');");

    ASSERT_NO_THROW(store.adoptWorkspace("local", "account"));
    EXPECT_EQ(rowOf(db, "customers", "cus_9")["display_name"], "Target") << "the target keeps its row";
    EXPECT_EQ(rowOf(db, "messages", "msg_2")["customer_id"], "cus_9");
    EXPECT_EQ(rowOf(db, "messages", "msg_2")["workspace_id"], "account");
    // The task pointed at msg_1, which was merged into msg_9. Left unchanged, a task in the target
    // would name a message that stayed in the source.
    EXPECT_EQ(rowOf(db, "tasks", "tsk_1")["source_message_id"], "msg_9");
    EXPECT_EQ(rowOf(db, "attachments", "att_3")["owner_id"], "cus_9");
    EXPECT_EQ(rowOf(db, "attachments", "att_3")["workspace_id"], "account");
    EXPECT_EQ(rowOf(db, "attachments", "att_1")["workspace_id"], "account");
    // The merged-away rows stay behind, so no identity is held twice.
    for (const auto& [table, id] : std::vector<std::pair<std::string, std::string>>{
             {"customers", "cus_1"}, {"messages", "msg_1"}, {"attachments", "att_2"}}) {
        EXPECT_EQ(rowOf(db, table, id)["workspace_id"], "local") << table;
    }
    EXPECT_EQ(db.int64("select count(*) from messages where workspace_id = 'account' and customer_id = 'cus_1';"), 0);
    EXPECT_EQ(rowsOf("tasks", "account"), 1);
}

TEST_F(StoreAdoptionTest, LinksAndMessagesNameTheRowsTheirEndsWereMergedInto) {
    addWorkspace("account");
    addTask("tsk_1", "local");
    // The pairs that merge are cus_1 into cus_9, msg_1 into msg_9, msg_4 into msg_8 and att_2 into
    // att_9. cus_2 and msg_2 have no counterpart and simply move. The links then cover a merged
    // row at either end, at both ends, and at neither.
    db.execute(
        "insert into customers (id, workspace_id, display_name, source, external_id, created_at, updated_at) values "
        "('cus_9', 'account', 'Target', 'crm', 'c-1', 'c', 'u'), ('cus_1', 'local', 'Same', 'crm', 'c-1', 'c', 'u'),"
        "('cus_2', 'local', 'Moves', 'crm', 'c-2', 'c', 'u');"
        "insert into messages (id, workspace_id, customer_id, conversation_id, source, external_id, sender_type, "
        "sent_at, imported_at) values "
        "('msg_9', 'account', 'cus_9', 'conv', 'chat', 'm-1', 'customer', 's', 'i'),"
        "('msg_8', 'account', null, 'conv', 'chat', 'm-4', 'customer', 's', 'i'),"
        "('msg_1', 'local', 'cus_1', 'conv', 'chat', 'm-1', 'customer', 's', 'i'),"
        "('msg_2', 'local', 'cus_1', 'conv', 'chat', 'm-2', 'customer', 's', 'i'),"
        "('msg_4', 'local', 'cus_2', 'conv', 'chat', 'm-4', 'customer', 's', 'i');"
        "insert into attachments (id, workspace_id, owner_type, owner_id, source, external_id, file_name, created_at, "
        "updated_at) values ('att_9', 'account', 'message', 'msg_9', 'chat', 'a-1', 'g.png', 'c', 'u'),"
        "('att_2', 'local', 'message', 'msg_1', 'chat', 'a-1', 'g.png', 'c', 'u');"
        "insert into links (id, workspace_id, from_type, from_id, to_type, to_id, relation_type, created_at) values "
        "('lnk_9', 'account', 'message', 'msg_9', 'customer', 'cus_9', 'about', 'c'),"
        "('lnk_1', 'local', 'task', 'tsk_1', 'customer', 'cus_1', 'related-to', 'c'),"
        "('lnk_2', 'local', 'task', 'tsk_1', 'message', 'msg_1', 'related-to', 'c'),"
        "('lnk_3', 'local', 'message', 'msg_1', 'customer', 'cus_1', 'about', 'c'),"
        "('lnk_4', 'local', 'attachment', 'att_2', 'task', 'tsk_1', 'related-to', 'c'),"
        "('lnk_5', 'local', 'task', 'tsk_1', 'customer', 'cus_2', 'related-to', 'c');");
    // These payloads are taken before the move, so they still hold the old ids. The adoption has
    // to correct them along with the rows.
    queue("local", "link", "lnk_1", store.graphPayload("links", "lnk_1", "local"));
    queue("local", "link", "lnk_3", store.graphPayload("links", "lnk_3", "local"));
    queue("local", "message", "msg_2", {{"id", "msg_2"}, {"customer_id", "cus_1"}});

    ASSERT_NO_THROW(store.adoptWorkspace("local", "account"));

    struct Expected {
        const char* id;
        const char* workspace;
        const char* from;
        const char* to;
    };
    // lnk_1, lnk_2 and lnk_4 follow a merged end to the target's row, while lnk_5 names only rows
    // that move and keeps both ends. lnk_3 would become msg_9 about cus_9, which lnk_9 already
    // says.
    const Expected links[] = {{"lnk_1", "account", "tsk_1", "cus_9"},
                              {"lnk_2", "account", "tsk_1", "msg_9"},
                              {"lnk_4", "account", "att_9", "tsk_1"},
                              {"lnk_5", "account", "tsk_1", "cus_2"},
                              // It would be lnk_9 again, so it stays with the rows it names.
                              {"lnk_3", "local", "msg_1", "cus_1"}};
    for (const auto& link : links) {
        auto row = rowOf(db, "links", link.id);
        EXPECT_EQ(row["workspace_id"], link.workspace) << link.id;
        EXPECT_EQ(row["from_id"], link.from) << link.id;
        EXPECT_EQ(row["to_id"], link.to) << link.id;
    }
    EXPECT_EQ(rowOf(db, "messages", "msg_2")["customer_id"], "cus_9");
    EXPECT_EQ(rowOf(db, "messages", "msg_1")["customer_id"], "cus_1") << "it stays behind with its customer";
    // msg_4 was merged into msg_8 and stays in the source, but cus_2 moved to the target. Keeping
    // the reference would cross workspaces, so it is cleared. msg_1 keeps cus_1, because both stay
    // behind.
    EXPECT_EQ(rowOf(db, "messages", "msg_4")["customer_id"], nullptr) << "its customer moved without it";
    EXPECT_EQ(rowOf(db, "attachments", "att_2")["owner_id"], "msg_1");

    // Nothing left in the source names a row of the target.
    std::set<std::string> accountIds;
    for (const char* table : {"tasks", "notes", "customers", "messages", "attachments", "links"}) {
        auto statement = db.prepare(std::string("select id from ") + table + " where workspace_id = 'account';");
        while (statement.step()) accountIds.insert(statement.text(0));
    }
    const std::pair<const char*, const char*> references[] = {
        {"messages", "customer_id"}, {"attachments", "owner_id"}, {"links", "from_id"}, {"links", "to_id"}};
    // This sweep looks for references that cross from source to target in any row, not just the
    // ones named above. Null references are skipped, as they name nothing.
    for (const auto& [table, column] : references) {
        auto statement = db.prepare(std::string("select id, ") + column + " from " + table +
                                    " where workspace_id = 'local' and " + column + " is not null;");
        while (statement.step()) {
            EXPECT_EQ(accountIds.count(statement.text(1)), 0u) << table << " " << statement.text(0) << " names "
                                                               << statement.text(1);
        }
    }

    // Queued rows say the same as the rows they carry.
    for (const auto& item : store.pendingOutboxItems("account")) {
        auto payload = nlohmann::json::parse(item.payloadJson);
        if (item.entityId == "lnk_1") {
            EXPECT_EQ(payload["to_id"], "cus_9");
        } else if (item.entityId == "msg_2") {
            EXPECT_EQ(payload["customer_id"], "cus_9");
        }
        // The link lnk_3 stayed in the source, so its queued change has to stay there too, with
        // its old ends. Sent for the account, it would describe a link the account does not hold.
        EXPECT_NE(item.entityId, "lnk_3");
    }
    ASSERT_EQ(store.pendingOutboxItems("local").size(), 1u);
    EXPECT_EQ(store.pendingOutboxItems("local")[0].entityId, "lnk_3");
    EXPECT_EQ(nlohmann::json::parse(store.pendingOutboxItems("local")[0].payloadJson)["to_id"], "cus_1");
}

TEST_F(StoreAdoptionTest, ARowThatBreaksAnotherConstraintInTheTargetMovesNothing) {
    fillEveryMovedTable("local");
    addWorkspace("account");
    // nti_9 ties the same note and task together as nti_1 does, so moving nti_1 breaks a unique
    // constraint. This is neither an imported identity nor a mergeable record, so it surfaces as
    // the plain SQLite error and not as an adoption conflict.
    db.run("insert into note_task_items (id, workspace_id, note_id, task_id, position, title, created_at, updated_at) "
           "values ('nti_9', 'account', 'nte_1', 'tsk_1', 0, 'task', 'c', 'u');");
    nlohmann::json before = test::storeSnapshot(db);
    auto error = test::storeError([&] { store.adoptWorkspace("local", "account"); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->errorCase(), SQLiteTaskStoreError::Case::sqlite);
    EXPECT_NE(error->payload().find("UNIQUE"), std::string::npos) << error->describe();
    // The failure comes from a write during the move, so whatever was written before it must be
    // rolled back. A depth of 0 shows that no transaction was left open for the next caller.
    EXPECT_EQ(test::storeSnapshot(db), before);
    EXPECT_EQ(store.transactionDepth(), 0);
}

TEST_F(StoreAdoptionTest, UnreadableQueuedPayloadsAreMarkedFailedAndTheRestMoves) {
    addTask("tsk_1", "local");
    queue("local", "task", "tsk_1", {{"title", "fine"}});
    // Text that is not JSON, an array, a bare number and a cut-off object. Only a JSON object can
    // take the workspace_id key, so valid JSON of another shape counts as unreadable too.
    const std::pair<const char*, const char*> broken[] = {
        {"out_text", "not json"}, {"out_array", "[1,2]"}, {"out_scalar", "5"}, {"out_cut", "{\"a\":"}};
    for (const auto& [id, text] : broken) {
        db.run("insert into sync_outbox (id, workspace_id, entity_type, entity_id, operation, payload_json, status, "
               "created_at) values (?, 'local', 'task', 'tsk_1', 'update', ?, 'pending', 'c');",
               {id, text});
    }
    // This payload is an array as well, but the row is already pushed. Marking it failed would
    // misreport a change that was delivered, so its status has to stay.
    db.run("insert into sync_outbox (id, workspace_id, entity_type, entity_id, operation, payload_json, status, "
           "created_at) values ('out_delivered', 'local', 'task', 'tsk_1', 'update', '[]', 'pushed', 'c');");

    EXPECT_NO_THROW(store.adoptWorkspace("local", "account"));
    EXPECT_EQ(rowsOf("tasks", "account"), 1);
    // The unreadable rows do move, but as failed they are no longer pending. Only the readable
    // payload is left to send.
    auto pending = store.pendingOutboxItems("account");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].payloadJson, R"({"title":"fine","workspace_id":"account"})");
    for (const auto& [id, text] : broken) {
        auto row = rowOf(db, "sync_outbox", id);
        EXPECT_EQ(row["workspace_id"], "account") << id;
        EXPECT_EQ(row["status"], "failed") << id;
        // The payload is kept exactly as it was found, so what could not be read can still be
        // examined next to the error message.
        EXPECT_EQ(row["payload_json"], text) << id;
        EXPECT_TRUE(test::isSystemTime(row["attempted_at"])) << id;
        ASSERT_TRUE(row["error_message"].is_string()) << id;
        EXPECT_FALSE(row["error_message"].get<std::string>().empty()) << id;
    }
    EXPECT_EQ(rowOf(db, "sync_outbox", "out_array")["error_message"],
              "Malformed outbox payload during workspace adoption.");
    EXPECT_EQ(rowOf(db, "sync_outbox", "out_delivered")["status"], "pushed");
}

TEST_F(StoreAdoptionTest, ATagNameHeldByTheTargetIsMergedIntoTheTargetsTag) {
    addWorkspace("account");
    // Both workspaces have a tag named "work", so tag_source is merged into tag_target, while
    // "home" exists only in the source and moves as it is. The entity tags cover a live use of the
    // merged tag, a deleted use of it, and a use of the tag that moves.
    db.run("insert into tags (id, workspace_id, name, created_at, updated_at) values "
           "('tag_target', 'account', 'work', 'c', 'u'), ('tag_source', 'local', 'work', 'c', 'u'), "
           "('tag_home', 'local', 'home', 'c', 'u');");
    addTask("tsk_1", "local");
    addTask("tsk_2", "local");
    db.run("insert into entity_tags (id, workspace_id, entity_type, entity_id, tag_id, created_at, deleted_at) values "
           "('et_live', 'local', 'task', 'tsk_1', 'tag_source', 'c', null), "
           "('et_gone', 'local', 'task', 'tsk_2', 'tag_source', 'c', 'd'), "
           "('et_home', 'local', 'task', 'tsk_2', 'tag_home', 'c', null);");
    queue("local", "tag", "tag_source", store.graphPayload("tags", "tag_source", "local"));
    queue("local", "entity_tag", "et_live", store.graphPayload("entity_tags", "et_live", "local"));
    queue("local", "entity_tag", "et_gone", store.graphPayload("entity_tags", "et_gone", "local"));

    store.adoptWorkspace("local", "account");

    auto live = rowOf(db, "entity_tags", "et_live");
    EXPECT_EQ(live["workspace_id"], "account");
    // The live entity tag now names the target's tag. That is a change to the row itself and not
    // only to its workspace, so its revision goes up.
    EXPECT_EQ(live["tag_id"], "tag_target");
    EXPECT_EQ(live["revision"], 1);
    EXPECT_EQ(rowOf(db, "tags", "tag_home")["workspace_id"], "account");
    EXPECT_EQ(rowOf(db, "entity_tags", "et_home")["workspace_id"], "account");
    auto merged = rowOf(db, "tags", "tag_source");
    // The merged tag stays in the source and is marked deleted. The already deleted et_gone stays
    // with it, so it still names a tag of its own workspace.
    EXPECT_EQ(merged["workspace_id"], "local");
    EXPECT_TRUE(test::isSystemTime(merged["deleted_at"]));
    EXPECT_EQ(rowOf(db, "entity_tags", "et_gone")["workspace_id"], "local");
    EXPECT_EQ(rowOf(db, "tags", "tag_target")["deleted_at"], nullptr);

    // What is queued for the account names only rows the account holds.
    std::vector<std::string> accountRows;
    for (const auto& item : store.pendingOutboxItems("account")) {
        auto payload = nlohmann::json::parse(item.payloadJson);
        EXPECT_EQ(payload["workspace_id"], "account");
        if (item.entityType == "entity_tag") {
            EXPECT_EQ(payload["tag_id"], "tag_target") << item.payloadJson;
        }
        accountRows.push_back(item.entityType + ":" + item.entityId + ":" + item.operation);
    }
    // The first entry is the change queued above, now naming tag_target. The second was queued by
    // the adoption itself when it pointed et_live at the other tag.
    EXPECT_EQ(accountRows, (std::vector<std::string>{"entity_tag:et_live:update", "entity_tag:et_live:update"}));
    std::vector<std::string> localRows;
    for (const auto& item : store.pendingOutboxItems("local")) {
        localRows.push_back(item.entityType + ":" + item.entityId + ":" + item.operation);
    }
    // The two earlier changes stay with the rows that did not move, and the merge adds the
    // deletion of tag_source after them.
    EXPECT_EQ(localRows, (std::vector<std::string>{"tag:tag_source:update", "entity_tag:et_gone:update",
                                                   "tag:tag_source:delete"}));
    EXPECT_EQ(db.int64("select count(*) from write_audit where workspace_id = 'account' and entity_id = 'et_live';"), 1);
}

TEST_F(StoreAdoptionTest, ALiveTagMergedIntoADeletedOneBringsTheTargetBack) {
    addWorkspace("account");
    // The name is held by a deleted tag in the target and a live one in the source. Merging
    // without reviving the target would leave et_1 attached to a deleted tag, so deleted_at is
    // cleared and the revision goes from 4 to 5.
    db.run("insert into tags (id, workspace_id, name, created_at, updated_at, deleted_at, revision) values "
           "('tag_target', 'account', 'work', 'c', 'u', 'd', 4), ('tag_source', 'local', 'work', 'c', 'u', null, 0);");
    addTask("tsk_1", "local");
    db.run("insert into entity_tags (id, workspace_id, entity_type, entity_id, tag_id, created_at) values "
           "('et_1', 'local', 'task', 'tsk_1', 'tag_source', 'c');");
    store.adoptWorkspace("local", "account");
    auto target = rowOf(db, "tags", "tag_target");
    EXPECT_EQ(target["deleted_at"], nullptr);
    EXPECT_EQ(target["revision"], 5);
    EXPECT_EQ(rowOf(db, "entity_tags", "et_1")["tag_id"], "tag_target");
    auto queued = store.pendingOutboxItems("account");
    ASSERT_FALSE(queued.empty());
    // The revived tag is first in the queue, ahead of anything queued for the entity tag that
    // refers to it.
    EXPECT_EQ(queued[0].entityType + ":" + queued[0].entityId, "tag:tag_target");
}

}  // namespace
