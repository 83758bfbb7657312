/*
 * Runs the customer and message operations against a real SQLite store in a temporary folder, then
 * checks both the JSON they reply with and the rows they leave. The fixture opens a new store for
 * each test and reads it through the store's own connection. Refused calls are checked twice: for
 * the field named in the error, and in several cases for unchanged row counts.
 */
#include "core/services/CustomerMessageOperations.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace corvelane;
using nlohmann::json;

namespace {

// Member order matters: dir must exist before the store opens its file there, and db refers to the
// store's connection. Destruction runs in reverse, so the store goes before its folder.
class CustomerMessageTest : public ::testing::Test {
protected:
    test::TempDir dir;
    SQLiteTaskStore store{dir.file("store.sqlite")};
    SQLiteDatabase& db = StoreConnection::of(store);
    const std::string ws = "ws_1";

    std::int64_t count(const std::string& sql, const SQLiteValues& values = {}) { return db.int64(sql, values); }
    // Adds up the audit, outbox, customer and message rows, so one figure shows whether a refused
    // call inserted anything. It does not see a row changed in place, nor the workspaces table.
    std::int64_t writeRows() {
        return count("select count(*) from write_audit;") + count("select count(*) from sync_outbox;") +
               count("select count(*) from customers;") + count("select count(*) from messages;");
    }
    // Passes only if body throws a SQLiteTaskStoreError equal to invalidField(field). Returning
    // normally or naming another field fails the test, and an exception of another type is left
    // for gtest to report.
    void expectInvalid(const std::string& field, const std::function<void()>& body) {
        try {
            body();
            ADD_FAILURE() << "no error; expected invalidField(" << field << ")";
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error, SQLiteTaskStoreError::invalidField(field)) << error.describe();
        }
    }
};

TEST_F(CustomerMessageTest, CreateCustomerKeepsInputTypesInThePayloadButStoresOnlyText) {
    auto reply = createReactCustomer(store, {{"display_name", "  Alice\n"}, {"company", 42}, {"email", "a@x"}}, ws, SystemClock());
    // The order of the keys is checked too. It is not alphabetical, so a reply that sorted its
    // keys would fail.
    const std::vector<std::string> keys = {"id",         "workspace_id", "display_name", "company", "phone",
                                           "email",      "source",       "external_id",  "source_ref",
                                           "created_at", "updated_at",   "deleted_at",   "revision"};
    std::vector<std::string> replyKeys;
    for (auto it = reply.begin(); it != reply.end(); ++it) replyKeys.push_back(it.key());
    EXPECT_EQ(replyKeys, keys);
    EXPECT_EQ(reply["display_name"], "Alice");
    EXPECT_EQ(reply["company"], 42);
    EXPECT_TRUE(reply["phone"].is_null());
    // No external_id was given, so the new customer's own id takes its place.
    EXPECT_EQ(reply["external_id"], reply["id"]);
    EXPECT_EQ(reply["source_ref"], "Local");
    std::string id = reply["id"];
    EXPECT_EQ(id.rfind("cus_", 0), 0u);

    // The number 42 given as company comes back in the reply and the outbox payload, but the text
    // column holds null.
    EXPECT_EQ(count("select count(*) from customers where id = ? and company is null and email = 'a@x';", {id}), 1);
    // The store is new and has seen one create, so the first outbox row is the one for Alice.
    auto statement = db.prepare("select payload_json, operation, entity_type from sync_outbox;");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(json::parse(statement.text(0))["company"], 42);
    EXPECT_EQ(statement.text(1), "create");
    EXPECT_EQ(statement.text(2), "customer");
    EXPECT_EQ(count("select count(*) from write_audit where operation = 'create' and actor = 'local_user';"), 1);
    // The test never inserts the workspace itself; its row has to be there once the customer is
    // created.
    EXPECT_EQ(count("select count(*) from workspaces where id = ?;", {ws}), 1);
}

TEST_F(CustomerMessageTest, ValidationFailuresWriteNothing) {
    auto existing = createReactCustomer(store, {{"display_name", "Bob"}}, ws, SystemClock());
    // Taken after Bob is created, so the baseline already includes the rows of one successful
    // write.
    std::int64_t before = writeRows();
    // A name made only of white space counts as missing, and the number 5 is refused, not
    // converted to text.
    expectInvalid("display_name", [&] { createReactCustomer(store, {{"display_name", " \n\t"}}, ws, SystemClock()); });
    expectInvalid("display_name", [&] { createReactCustomer(store, {{"display_name", 5}}, ws, SystemClock()); });
    // An update with no id, or with a blank name, is reported as "customer", while a given id that
    // matches nothing is reported as "id".
    expectInvalid("customer", [&] { updateReactCustomer(store, {{"display_name", "x"}}, ws, SystemClock()); });
    expectInvalid("customer", [&] { updateReactCustomer(store, {{"id", existing["id"]}, {"display_name", " "}}, ws, SystemClock()); });
    expectInvalid("id", [&] { updateReactCustomer(store, {{"id", "cus_missing"}, {"display_name", "x"}}, ws, SystemClock()); });
    expectInvalid("id", [&] { archiveReactCustomer(store, "", ws, SystemClock()); });
    // A capitalised "Customer" is refused just as a missing sender_type is.
    expectInvalid("sender_type", [&] { createReactMessage(store, {{"sender_type", "Customer"}}, ws, SystemClock()); });
    expectInvalid("sender_type", [&] { createReactMessage(store, json::object(), ws, SystemClock()); });
    EXPECT_EQ(writeRows(), before);
}

TEST_F(CustomerMessageTest, UpdateReplacesAllFieldsAndArchiveIsFinal) {
    auto created = createReactCustomer(store, {{"display_name", "Carol"}, {"phone", "123"}}, ws, SystemClock());
    std::string id = created["id"];
    // An update replaces the record and does not merge into it: leaving out phone clears the
    // stored "123".
    auto updated = updateReactCustomer(store, {{"id", id}, {"display_name", "Caroline"}}, ws, SystemClock());
    EXPECT_EQ(updated["display_name"], "Caroline");
    EXPECT_TRUE(updated["phone"].is_null()) << "an omitted phone is cleared";
    EXPECT_EQ(updated["revision"], 1);

    auto archived = archiveReactCustomer(store, id, ws, SystemClock());
    EXPECT_FALSE(archived["deleted_at"].is_null());
    // Archiving counts as a change: the update gave revision 1 and this gives 2, even though
    // updated_at stays put.
    EXPECT_EQ(archived["revision"], 2);
    EXPECT_EQ(archived["updated_at"], updated["updated_at"]) << "archiving keeps updated_at";

    // An archived customer is refused with the same "id" error as an unknown one, for archiving
    // and updating alike.
    expectInvalid("id", [&] { archiveReactCustomer(store, id, ws, SystemClock()); });
    expectInvalid("id", [&] { updateReactCustomer(store, {{"id", id}, {"display_name", "x"}}, ws, SystemClock()); });
    // One delete row each in the outbox and the audit shows that the refused second archive
    // recorded nothing.
    EXPECT_EQ(count("select count(*) from sync_outbox where operation = 'delete' and entity_id = ?;", {id}), 1);
    EXPECT_EQ(count("select count(*) from write_audit where operation = 'delete' and entity_id = ?;", {id}), 1);
}

TEST_F(CustomerMessageTest, MessageDefaultsAndForeignCustomer) {
    auto first = createReactMessage(store, {{"sender_type", "me"}}, ws, SystemClock());
    auto second = createReactMessage(store, {{"sender_type", "system"}, {"body_json", 7}}, ws, SystemClock());
    EXPECT_NE(first["id"], second["id"]);
    EXPECT_EQ(first["conversation_id"], "local");
    EXPECT_EQ(first["body_text"], "");
    // With no sent_at in the input, the message takes the same time as its import.
    EXPECT_EQ(first["sent_at"], first["imported_at"]);
    EXPECT_TRUE(first["customer_id"].is_null());
    EXPECT_TRUE(first["sender_id"].is_null());
    EXPECT_TRUE(first["body_json"].is_null());
    EXPECT_EQ(second["body_json"], 7);
    // Both rows count: the first message had no body_json, and the second's 7 is kept in the reply
    // but stored as null.
    EXPECT_EQ(count("select count(*) from messages where body_json is null;"), 2);

    // Counted after the two good messages, so only the refused one could change the total.
    std::int64_t before = writeRows();
    expectInvalid("customer_id",
                  [&] { createReactMessage(store, {{"sender_type", "customer"}, {"customer_id", "cus_nobody"}}, ws, SystemClock()); });
    EXPECT_EQ(writeRows(), before) << "an unknown customer leaves nothing behind";

    auto archived = archiveReactMessage(store, first["id"], ws, SystemClock());
    EXPECT_FALSE(archived["deleted_at"].is_null());
    EXPECT_EQ(archived["body_text"], "");
    // As with customers, a message can be archived once; the second attempt is refused on its id.
    expectInvalid("id", [&] { archiveReactMessage(store, first["id"], ws, SystemClock()); });
}

}  // namespace
