// The store's writes of imported rows: what each plain insert stores, which
// records it refuses, and when a graph row is inserted, declined or refused.
#include "core/store/LegacyImportError.h"
#include "core/store/StoreConnection.h"
#include "core/store/LegacyImportRecords.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace corvelane {
namespace {

using test::TempDir;

const std::string kWorkspace = "ws_1";
// Differs from the 2024 times in the records below, so a test can tell the time of the import from
// a time carried over from the legacy row.
const std::string kNow = "2026-01-02T03:04:05Z";

// Calls the store's import writes directly, one record at a time, and reads the tables back with
// SQL. The builders return records that are accepted as they are, provided the rows they refer to
// exist; a test then changes the one field it is about.
class LegacyImportRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<SQLiteTaskStore>(dir.file("store.db"));
        // Both workspaces exist from the start, so rows can be placed in "ws_other" to check that
        // references do not cross from one workspace to another.
        store->ensureWorkspace(kWorkspace, kNow);
        store->ensureWorkspace("ws_other", kNow);
    }

    SQLiteDatabase& db() { return StoreConnection::of(*store); }
    std::int64_t count(const std::string& sql, const SQLiteValues& values = {}) { return db().int64(sql, values); }
    // One NULL operand makes a whole || chain NULL, so a joined result that matches its expected
    // text also shows that none of its parts was NULL.
    std::string text(const std::string& sql, const SQLiteValues& values = {}) {
        auto statement = db().prepare(sql, values);
        if (!statement.step()) return "NO ROW";
        return statement.isNull(0) ? "NULL" : statement.text(0);
    }

    // Description, external id, due and deletion times stay unset, so a test sees what the store
    // writes for absent values.
    LegacyTaskImport task(const std::string& id) {
        LegacyTaskImport record;
        record.id = id;
        record.title = "Task " + id;
        record.status = "open";
        record.source = "local";
        record.sourceRef = "Legacy";
        record.createdAt = record.updatedAt = "2024-01-01T00:00:00Z";
        record.revision = 2;
        return record;
    }
    // Sets no external id; the store fills it with the note's own id.
    LegacyNoteImport note(const std::string& id) {
        LegacyNoteImport record;
        record.id = id;
        record.title = "Note " + id;
        record.bodyMarkdown = "body";
        record.source = "obsidian";
        record.createdAt = record.updatedAt = "2024-01-01T00:00:00Z";
        record.revision = 4;
        return record;
    }
    // Sets the id and display name only, so the other columns show the store's defaults.
    LegacyCustomerImport customer(const std::string& id) {
        LegacyCustomerImport record;
        record.id = id;
        record.displayName = "Customer " + id;
        return record;
    }
    // A graph row with sensible values for every column of its table.
    LegacyGraphImport graph(const std::string& table, const std::string& id,
                            std::map<std::string, JSONValue> fields) {
        LegacyGraphImport item;
        item.table = table;
        // The payload names a workspace that is neither of the two in the store, so finding a row
        // under the target workspace shows that the argument decided it.
        item.payload = {{"id", JSONValue::string(id)},
                        {"workspace_id", JSONValue::string("ws_legacy")},
                        {"created_at", JSONValue::string("2024-01-01T00:00:00Z")},
                        {"revision", JSONValue::number(1)}};
        if (table == "tags") item.payload["updated_at"] = JSONValue::string("2024-01-01T00:00:00Z");
        if (table == "links") item.payload["relation_type"] = JSONValue::string("related-to");
        // Applied last, so a caller's field replaces the default of the same name.
        for (auto& [key, value] : fields) item.payload[key] = value;
        return item;
    }
    LegacyGraphImport tag(const std::string& id, const std::string& name) {
        return graph("tags", id, {{"name", JSONValue::string(name)}});
    }
    LegacyGraphImport entityTag(const std::string& id, const std::string& type, const std::string& entity,
                                const std::string& tagId) {
        return graph("entity_tags", id,
                     {{"entity_type", JSONValue::string(type)},
                      {"entity_id", JSONValue::string(entity)},
                      {"tag_id", JSONValue::string(tagId)}});
    }
    LegacyGraphImport link(const std::string& id, const std::string& fromType, const std::string& fromId,
                           const std::string& toType, const std::string& toId) {
        return graph("links", id,
                     {{"from_type", JSONValue::string(fromType)},
                      {"from_id", JSONValue::string(fromId)},
                      {"to_type", JSONValue::string(toType)},
                      {"to_id", JSONValue::string(toId)}});
    }
    // Matches on the id alone, whatever the entity type, so ids must differ between the kinds of
    // record a test uses.
    std::int64_t outboxFor(const std::string& id) {
        return count("select count(*) from sync_outbox where entity_id = ?;", {id});
    }
    std::int64_t auditFor(const std::string& id) {
        return count("select count(*) from write_audit where entity_id = ?;", {id});
    }

    TempDir dir;
    std::unique_ptr<SQLiteTaskStore> store;
};

TEST_F(LegacyImportRowsTest, ATaskKeepsItsOwnExternalIdOrNone) {
    auto withExternal = task("tsk_a");
    withExternal.externalId = "E1";
    withExternal.description = "d";
    withExternal.dueAt = "2024-05-01";
    withExternal.deletedAt = "2024-02-02T00:00:00Z";
    store->insertImportedTask(withExternal, kWorkspace);
    // Without an external id a task stores NULL. It does not borrow its own id as a note does.
    store->insertImportedTask(task("tsk_b"), kWorkspace);

    EXPECT_EQ(text("select external_id from tasks where id='tsk_a';"), "E1");
    EXPECT_EQ(text("select external_id from tasks where id='tsk_b';"), "NULL");
    // The values are joined without separators: after the deletion time come revision 2 and then
    // the source reference "Legacy", which gives "...00Z2Legacy".
    EXPECT_EQ(text("select description || due_at || deleted_at || revision || source_ref from tasks where id='tsk_a';"),
              "d2024-05-012024-02-02T00:00:00Z2Legacy");
    // Inserting a task writes neither an outbox entry nor an audit entry. Adding the two counts is
    // enough to check both, since neither can be negative.
    EXPECT_EQ(count("select count(*) from sync_outbox;") + count("select count(*) from write_audit;"), 0);
    // A plain insert: the same id again fails on the primary key.
    EXPECT_THROW(store->insertImportedTask(task("tsk_b"), kWorkspace), SQLiteTaskStoreError);
}

// Importing a note takes two calls. The insert alone queues nothing, as the outbox in
// GraphRowsAreStoredInTheTargetWorkspaceAndQueued shows; the second call accounts for the outbox
// and audit entries checked here.
TEST_F(LegacyImportRowsTest, ANoteIsMarkedAsMigratedAndQueuedWithItsPayload) {
    store->insertImportedNote(note("nte_a"), kWorkspace);
    store->recordImportedNote(note("nte_a"), kWorkspace, kNow);

    EXPECT_EQ(text("select created_via || '|' || source || '|' || external_id from notes where id='nte_a';"),
              "electron-migration|obsidian|nte_a");
    auto outbox = db().prepare("select entity_type, operation, payload_json, created_at from sync_outbox;");
    ASSERT_TRUE(outbox.step());
    EXPECT_EQ(outbox.text(0), "note");
    EXPECT_EQ(outbox.text(1), "upsert");
    // The entry carries the time handed to recordImportedNote, while the payload keeps the note's
    // own 2024 times.
    EXPECT_EQ(outbox.text(3), kNow);
    // Compared as parsed JSON, so key order and spacing do not matter, but the set of keys and the
    // value types do: revision must be the number 4, and deleted_at must be present as null rather
    // than left out.
    auto payload = nlohmann::json::parse(outbox.text(2));
    EXPECT_EQ(payload, (nlohmann::json{{"id", "nte_a"},
                                       {"workspace_id", kWorkspace},
                                       {"title", "Note nte_a"},
                                       {"body_markdown", "body"},
                                       {"source", "obsidian"},
                                       {"external_id", "nte_a"},
                                       {"created_at", "2024-01-01T00:00:00Z"},
                                       {"updated_at", "2024-01-01T00:00:00Z"},
                                       {"revision", 4},
                                       {"deleted_at", nullptr}}));
    // No second row: one note yields exactly one outbox entry.
    EXPECT_FALSE(outbox.step());
    // The audit id is not known beforehand, so only its length of 36 characters is checked.
    EXPECT_EQ(text("select operation || '|' || actor || '|' || created_at || '|' || length(id) from write_audit;"),
              "import|migration|" + kNow + "|36");
    EXPECT_EQ(text("select payload_json from write_audit;"), text("select payload_json from sync_outbox;"));
}

TEST_F(LegacyImportRowsTest, CustomerMessageAndAttachmentDefaultsAndRefusals) {
    store->insertImportedCustomer(customer("cus_a"), kWorkspace);
    // The expected text reads as source "local", two empty times and a NULL company. Absent times
    // become empty text, because a NULL would have made the whole result NULL.
    EXPECT_EQ(text("select source || '|' || created_at || '|' || updated_at || '|' || coalesce(company, 'NULL') from "
                   "customers;"),
              "local|||NULL");

    auto unnamed = customer("cus_b");
    unnamed.displayName.reset();
    // The lambda hands back the caught error so that its value can be compared, not just its type.
    // If nothing is thrown it returns a different error, and the comparison fails.
    EXPECT_EQ(LegacyImportError::malformedRow("customer"), [&] {
        try {
            store->insertImportedCustomer(unnamed, kWorkspace);
        } catch (const LegacyImportError& error) {
            return error;
        }
        return LegacyImportError::unreadableSource();
    }());

    LegacyMessageImport message;
    message.id = "msg_a";
    message.conversationId = "c";
    message.source = "wechat";
    message.externalId = "x";
    message.senderType = "customer";
    message.sentAt = kNow;
    // Only the import time is missing at this point. The same record is accepted once that is set,
    // and the customer it then names was inserted above.
    EXPECT_THROW(store->insertImportedMessage(message, kWorkspace), LegacyImportError);  // no importedAt
    message.importedAt = kNow;
    message.customerId = "cus_a";
    store->insertImportedMessage(message, kWorkspace);
    EXPECT_EQ(count("select count(*) from messages where customer_id='cus_a';"), 1);

    LegacyAttachmentImport attachment;
    attachment.id = "att_a";
    attachment.ownerType = "note";
    // No note with this id exists in the store. The attachment is stored all the same, so its
    // owner is not required to be there, unlike the ends of a link.
    attachment.ownerId = "nte_x";
    attachment.createdAt = attachment.updatedAt = kNow;
    // As with the message, the refused record is completed and inserted again, which shows that
    // the refusal left nothing behind that blocks the id.
    EXPECT_THROW(store->insertImportedAttachment(attachment, kWorkspace), LegacyImportError);  // no file name
    attachment.fileName = "a.png";
    attachment.sizeBytes = 2048;
    store->insertImportedAttachment(attachment, kWorkspace);
    EXPECT_EQ(text("select source || '|' || size_bytes from attachments;"), "local|2048");
    EXPECT_EQ(count("select count(*) from sync_outbox;") + count("select count(*) from write_audit;"), 0);
}

TEST_F(LegacyImportRowsTest, GraphRowsAreStoredInTheTargetWorkspaceAndQueued) {
    // The tasks and the note must be in the target workspace before the rows that point at them.
    // The same goes for the tag, which is imported ahead of its entity tag.
    store->insertImportedTask(task("tsk_1"), kWorkspace);
    store->insertImportedTask(task("tsk_2"), kWorkspace);
    store->insertImportedNote(note("nte_1"), kWorkspace);
    auto colourless = tag("tag_1", "Work");
    colourless.payload["color"] = JSONValue::number(5);  // not a text: stored as NULL
    // Replaces the builder's revision of 1, so the 3 read back below can only come from this
    // payload.
    colourless.payload["revision"] = JSONValue::number(3);

    EXPECT_TRUE(store->importGraph(colourless, kWorkspace, kNow));
    EXPECT_TRUE(store->importGraph(entityTag("et_1", "note", "nte_1", "tag_1"), kWorkspace, kNow));
    EXPECT_TRUE(store->importGraph(link("lnk_1", "task", "tsk_1", "task", "tsk_2"), kWorkspace, kNow));

    EXPECT_EQ(text("select workspace_id || '|' || name || '|' || coalesce(color, 'NULL') || '|' || revision from tags;"),
              kWorkspace + "|Work|NULL|3");
    // Outbox entries name the kind of record in the singular ("tag"), not the table ("tags"). The
    // three entries are also all there is: the plain inserts above queued nothing.
    EXPECT_EQ(text("select group_concat(entity_type || ':' || operation, ' ') from (select * from sync_outbox order "
                   "by entity_type);"),
              "entity_tag:upsert link:upsert tag:upsert");
    EXPECT_EQ(text("select group_concat(operation || ':' || actor, ' ') from write_audit;"),
              "import:migration import:migration import:migration");
    auto payload = nlohmann::json::parse(text("select payload_json from sync_outbox where entity_id='tag_1';"));
    // The queued payload equals the one built from the stored row. It therefore carries the null
    // colour that was stored, not the 5 that was handed in.
    EXPECT_EQ(payload, store->graphPayload("tags", "tag_1", kWorkspace));
    EXPECT_EQ(payload["revision"], 3);
    EXPECT_TRUE(payload["color"].is_null());
}

// Declined means that importGraph returns false and writes nothing, so an import can carry on with
// its next row. Rows that are malformed throw instead; GraphRowsThatCannotBeTakenAreRefused covers
// those.
TEST_F(LegacyImportRowsTest, GraphRowsThatCannotBePlacedAreDeclined) {
    store->insertImportedTask(task("tsk_1"), kWorkspace);
    // These rows exist, but in the other workspace, so the cases that use them are declined for
    // where the row is and not because it is missing.
    store->insertImportedTask(task("tsk_far"), "ws_other");
    store->insertImportedNote(note("nte_far"), "ws_other");
    store->insertImportedCustomer(customer("cus_1"), kWorkspace);
    ASSERT_TRUE(store->importGraph(tag("tag_1", "Work"), kWorkspace, kNow));
    ASSERT_TRUE(store->importGraph(tag("tag_far", "Far"), "ws_other", kNow));
    // Taken after the two tags were imported, since each has already queued an entry of its own.
    std::int64_t outboxBefore = count("select count(*) from sync_outbox;");

    // The reason is printed when a case fails; it is not compared with anything the store reports.
    struct Declined {
        const char* why;
        LegacyGraphImport item;
    };
    // The id "tag_2" and the name "Other" are both free, which leaves the missing created_at as
    // the cause.
    auto missingCreatedAt = tag("tag_2", "Other");
    missingCreatedAt.payload.erase("created_at");
    // The first two cases clash in different ways. "tag_far" has a fresh name but an id taken in
    // "ws_other", while "tag_2" has a fresh id but the name of "tag_1". All cases run against the
    // same store, so a row wrongly stored by one could affect the next.
    std::vector<Declined> cases = {
        {"id stored in another workspace", tag("tag_far", "Again")},
        {"name already used in the workspace", tag("tag_2", "Work")},
        {"not-null column missing", missingCreatedAt},
        {"note of another workspace", entityTag("et_1", "note", "nte_far", "tag_1")},
        {"customer is no tag target", entityTag("et_2", "customer", "cus_1", "tag_1")},
        {"tag of another workspace", entityTag("et_3", "task", "tsk_1", "tag_far")},
        {"task missing", entityTag("et_4", "task", "tsk_none", "tag_1")},
        {"link to a smart list", link("lnk_1", "task", "tsk_1", "smart_list", "sl_1")},
        {"link end in another workspace", link("lnk_2", "task", "tsk_1", "task", "tsk_far")},
        {"link from a missing note", link("lnk_3", "note", "nte_none", "task", "tsk_1")},
    };
    // Begins as a link between existing tasks and then gets the number 7 as its end id. A
    // reference that is not text is declined, whereas a row's own id that is not text is refused
    // with an error.
    auto numericEnd = link("lnk_4", "task", "tsk_1", "task", "tsk_1");
    numericEnd.payload["to_id"] = JSONValue::number(7);
    cases.push_back({"link end id not a text", numericEnd});

    for (const auto& declined : cases) {
        EXPECT_FALSE(store->importGraph(declined.item, kWorkspace, kNow)) << declined.why;
    }
    // The one tag left is "tag_1" from the setup; none of the declined tags was added.
    EXPECT_EQ(count("select count(*) from tags where workspace_id = ?;", {kWorkspace}), 1);
    EXPECT_EQ(count("select count(*) from entity_tags;") + count("select count(*) from links;"), 0);
    EXPECT_EQ(count("select count(*) from sync_outbox;"), outboxBefore);
}

// A link may end at a customer, although an entity tag may not. Such a link returns true like any
// stored row, so the result does not tell the caller whether it was queued; here it leaves neither
// an outbox nor an audit entry.
TEST_F(LegacyImportRowsTest, LinksToLocalOnlyRecordsAreStoredButNeverQueued) {
    store->insertImportedTask(task("tsk_1"), kWorkspace);
    store->insertImportedCustomer(customer("cus_1"), kWorkspace);
    EXPECT_TRUE(store->importGraph(link("lnk_c", "task", "tsk_1", "customer", "cus_1"), kWorkspace, kNow));
    EXPECT_EQ(count("select count(*) from links where id='lnk_c';"), 1);
    EXPECT_EQ(outboxFor("lnk_c") + auditFor("lnk_c"), 0);
}

TEST_F(LegacyImportRowsTest, GraphRowsThatCannotBeTakenAreRefused) {
    store->insertImportedTask(task("tsk_1"), kWorkspace);
    ASSERT_TRUE(store->importGraph(tag("tag_1", "Work"), kWorkspace, kNow));

    // Passing no value removes the key altogether, which is a different case from a revision of
    // the wrong type. Each id also gets its own name, so the name "Work" already in use cannot be
    // the reason for the outcome.
    auto withRevision = [&](const std::string& id, std::optional<JSONValue> revision) {
        auto item = tag(id, "Name " + id);
        if (revision) {
            item.payload["revision"] = *revision;
        } else {
            item.payload.erase("revision");
        }
        return item;
    };
    auto emptyId = tag("x", "X");
    emptyId.payload["id"] = JSONValue::string("");
    auto numericId = tag("x", "X");
    numericId.payload["id"] = JSONValue::number(4);
    // The entity, the tag and the row's id are all usable, so the numeric entity type is the only
    // thing to refuse.
    auto numericType = entityTag("et_1", "task", "tsk_1", "tag_1");
    numericType.payload["entity_type"] = JSONValue::number(1);
    // Keeps a complete tag payload and changes the table name alone, so the refusal comes from the
    // table.
    LegacyGraphImport smartList = tag("sl_1", "List");
    smartList.table = "smart_lists";
    LegacyGraphImport empty;
    empty.table = "tags";

    // The word is the one carried by the malformedRow error. It tells which check refused the row:
    // "graph" for the table, payload or id, otherwise the part at issue.
    struct Refused {
        const char* why;
        LegacyGraphImport item;
        std::string word;
    };
    // Revisions are strict here: 3.5, -1 and the text "3" are errors, while the import document
    // reads 3.5 as 3 and "3" as 3. The upper bound is tested with 2^63, which is
    // 9223372036854775808, one more than a signed 64-bit integer holds. A double represents that
    // value exactly, so the check has to come before any conversion to an integer.
    std::vector<Refused> cases = {
        {"table without graph columns", smartList, "graph"},
        {"empty payload", empty, "graph"},
        {"empty id", emptyId, "graph"},
        {"id not a text", numericId, "graph"},
        {"entity type not a text", numericType, "entity_tag"},
        {"fractional revision", withRevision("tag_a", JSONValue::number(3.5)), "revision"},
        {"negative revision", withRevision("tag_b", JSONValue::number(-1)), "revision"},
        {"revision as text", withRevision("tag_c", JSONValue::string("3")), "revision"},
        {"revision beyond 2^63", withRevision("tag_d", JSONValue::number(std::ldexp(1.0, 63))), "revision"},
        {"no revision", withRevision("tag_e", std::nullopt), "revision"},
    };
    for (const auto& refused : cases) {
        try {
            store->importGraph(refused.item, kWorkspace, kNow);
            // Unlike FAIL, this does not return from the test, so the remaining cases still run.
            ADD_FAILURE() << refused.why << ": accepted";
        } catch (const LegacyImportError& error) {
            EXPECT_EQ(error, LegacyImportError::malformedRow(refused.word)) << refused.why << ": " << error.describe();
        }
    }
    // Only "tag_1" from the setup remains, so no refused row was stored before its error was
    // thrown.
    EXPECT_EQ(count("select count(*) from tags;"), 1);
}

}  // namespace
}  // namespace corvelane
