// The operation lifecycle: expiry at 24 hours, the list queries, decisions
// with their applied and failed outcomes, and command-line approval.
#include "GatewayFixture.h"

#include "core/engine/CoreEngineError.h"
#include "core/gateway/GatewayErrorRecord.h"
#include "core/gateway/GatewayOperation.h"

namespace corvelane::test {
namespace {

using Case = LocalToolGatewayError::Case;

// Operations are proposed through the tool layer with one cli token, then mostly listed and
// decided by calling the gateway directly. Tests move the clock by hand, so every age and
// timestamp is exact; the starting time is 2025-03-04T08:00:00Z.
class GatewayOperationsTest : public GatewayTest {
protected:
    void SetUp() override {
        open();
        cli = token("cli");
    }
    // A pending operation proposed over the gateway; its id.
    std::string propose(const std::string& tool, const GatewayPayload& payload) {
        // Relies on the write staying a proposal: no payload in these tests sets auto_apply.
        return call(tool, payload, cli)["operation_id"].get<std::string>();
    }
    // Reads the column with plain SQL on purpose. Asking the gateway would first expire old
    // operations and so change what is being checked.
    std::string status(const std::string& id) {
        return text("select status from gateway_operations where id=?;", {id});
    }
    // Changes one key in the current settings and leaves the rest. Withdrawing a permission this
    // way after a proposal tests the check made at approval.
    void grant(const std::string& key, bool granted) {
        auto settings = gateway.settings();
        settings.permissions[key] = granted;
        gateway.updateSettings(settings);
    }

    std::string cli;
};

TEST_F(GatewayOperationsTest, PendingOperationsExpireAfterTwentyFourHoursOnTheNextRead) {
    const std::string id = propose("task.create", {{"title", "Later"}});
    clock->set("2025-03-05T07:00:00Z");  // 23 hours on
    auto entries = gateway.pendingOperations(kWorkspace);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["status"], "pending");
    EXPECT_EQ(entries[0]["expires_at"], "2025-03-05T08:00:00Z");
    // Created at 08:00 and read 23 hours later, so one hour, or 3600 seconds, is left.
    EXPECT_EQ(entries[0]["remaining_seconds"], 3600);

    clock->set("2025-03-05T08:00:00Z");  // exactly 24 hours: not yet
    EXPECT_EQ(gateway.operation(id, kWorkspace)->status, "pending");
    // The cutoff is now minus 24 hours. One second earlier it equalled the creation time and the
    // operation was kept; now it is 08:00:01 on 4 March, later than the creation at 08:00:00, so
    // the next read expires it.
    clock->set("2025-03-05T08:00:01Z");
    EXPECT_EQ(status(id), "pending") << "expiry waits for a read";
    const auto expired = gateway.operation(id, kWorkspace);
    EXPECT_EQ(expired->status, "expired");
    EXPECT_EQ(expired->decidedAt, std::optional<std::string>("2025-03-04T08:00:01Z")) << "the cutoff, not now";
    // An expired operation stays in this list with zero seconds left; it does not vanish.
    entries = gateway.pendingOperations(kWorkspace);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["status"], "expired");
    EXPECT_EQ(entries[0]["remaining_seconds"], 0);
    // The two ways to decide differ here: approveOne names the expiry, while decide accepts only
    // pending operations and reports anything else as not found.
    EXPECT_EQ(gatewayError([&] { gateway.approveOne(id, kWorkspace); }), Case::operationExpired);
    EXPECT_EQ(gatewayError([&] { gateway.decide(id, true, kWorkspace); }), Case::notFound);
}

TEST_F(GatewayOperationsTest, ExpiryTouchesOnlyTheWorkspaceBeingRead) {
    const std::string mine = propose("task.create", {{"title", "Mine"}});
    const std::string other = gateway.createCredential("cli", "ws_other", std::nullopt).token;
    const std::string theirs = gateway.invoke("task.create", {{"title", "Theirs"}}, "cli", other, "ws_other", "", true)
                                   ["operation_id"].get<std::string>();
    // 40 hours after both proposals, so both are old enough to expire.
    clock->set("2025-03-06T00:00:00Z");
    // The result is not needed; the call is made because reading a workspace expires its old
    // operations.
    gateway.operations(kWorkspace, 10);
    EXPECT_EQ(status(mine), "expired");
    EXPECT_EQ(status(theirs), "pending");
}

TEST_F(GatewayOperationsTest, ListsAreNewestFirstAndClamped) {
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        // The first two operations share a timestamp and the third is an hour later, which tests
        // both the time order and the tie-break.
        clock->set(i < 2 ? "2025-03-04T09:00:00Z" : "2025-03-04T10:00:00Z");
        ids.push_back(propose("task.create", {{"title", "T" + std::to_string(i)}}));
    }
    const auto listed = gateway.operations(kWorkspace, 10);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].id, ids[2]);
    EXPECT_EQ(listed[1].id, std::min(ids[0], ids[1])) << "equal times in ascending id order";
    // Limits below 1 are raised to 1, so zero and negative values return one row, not none and not
    // everything.
    EXPECT_EQ(gateway.operations(kWorkspace, 0).size(), 1u);
    EXPECT_EQ(gateway.operations(kWorkspace, -3).size(), 1u);

    // Built by hand and not stored in the credentials table; only the fields needed for the
    // operation records are filled in.
    LocalGatewayCredential credential;
    credential.id = "gateway_bulk";
    credential.transport = "cli";
    store->transaction([&] {
        // With the three above this makes 208 rows, enough to reach both caps: 200 for the general
        // list, whatever limit is asked for, and 100 for the pending list.
        for (int i = 0; i < 205; ++i) {
            auto record = gateway.buildOperation("task.create", {{"title", "x"}}, "tasks:create", credential,
                                                 kWorkspace, "bulk-" + std::to_string(i), "pending");
            gateway.insertOperation(record, "pending", std::nullopt, std::nullopt);
        }
    });
    EXPECT_EQ(gateway.operations(kWorkspace, 500).size(), 200u);
    EXPECT_EQ(gateway.pendingOperations(kWorkspace).size(), 100u);
}

TEST_F(GatewayOperationsTest, OperationRowCarriesTheProposal) {
    // Uses taskId in place of id, and the entity_id check below shows that it is accepted as the
    // target. The task is created while the argument is being built, so it exists before the
    // proposal.
    const std::string id = propose("task.update", {{"taskId", localTask("Edit me").id},
                                                   {"title", "Edited"},
                                                   {"conversation_name", " chat 1 "},
                                                   {"b", 1},
                                                   {"a", "/"}});
    const auto row = GatewayOperations::operationRow(*gateway.operation(id, kWorkspace));
    ASSERT_EQ(row.size(), 18u);
    EXPECT_EQ(row["tool"], "task.update");
    EXPECT_EQ(row["entity_type"], "task");
    // There is only one task in the table, so the query needs no filter.
    EXPECT_EQ(row["entity_id"], text("select id from tasks;"));
    EXPECT_EQ(row["status"], "pending");
    EXPECT_EQ(row["summary"], "编辑任务：Edited");
    EXPECT_EQ(row["conversation_name"], "chat 1");
    EXPECT_EQ(row["scopes_json"], R"(["tasks:update"])");
    // The stored payload has its keys sorted and its slashes escaped: b was given before a, but a
    // comes first. The 20 characters end inside the key conversation_name.
    EXPECT_EQ(row["payload_json"].get<std::string>().substr(0, 20), R"({"a":"\/","b":1,"con)");
    EXPECT_EQ(row["actor_id"], gateway.credentials(kWorkspace).front().id);
    EXPECT_EQ(row["transport"], "cli");
    // Unset fields are present as null and not left out, which keeps the row at 18 keys.
    EXPECT_TRUE(row["decided_at"].is_null());
    EXPECT_TRUE(row["error_message"].is_null());
    EXPECT_EQ(row["created_at"], kNow);
}

TEST_F(GatewayOperationsTest, RejectingAndConfirmingAreFinal) {
    const std::string rejected = propose("task.create", {{"title", "No"}});
    const std::string confirmed = propose("task.create", {{"title", "Yes"}});
    // Moves the clock so that the decision time can be told apart from the creation time.
    clock->set("2025-03-04T09:00:00Z");
    gateway.decide(rejected, false, kWorkspace);
    EXPECT_EQ(status(rejected), "rejected");
    EXPECT_EQ(text("select decided_at from gateway_operations where id=?;", {rejected}), "2025-03-04T09:00:00Z");

    gateway.decide(confirmed, true, kWorkspace);
    const auto applied = *gateway.operation(confirmed, kWorkspace);
    EXPECT_EQ(applied.status, "applied");
    EXPECT_EQ(applied.appliedAt, std::optional<std::string>("2025-03-04T09:00:00Z"));
    ASSERT_TRUE(applied.entityId);
    EXPECT_EQ(store->task(*applied.entityId, kWorkspace).title, "Yes");
    // Applying a task.create also writes one notes row, so this count shows that only the
    // confirmed proposal was applied.
    EXPECT_EQ(rows("notes"), 1);

    // A decided operation and an id that never existed give the same error, for approval and
    // rejection alike. Without this a second confirmation could create the task twice.
    for (const auto& id : {rejected, confirmed, std::string("op_missing")}) {
        EXPECT_EQ(gatewayError([&] { gateway.decide(id, true, kWorkspace); }), Case::notFound);
        EXPECT_EQ(gatewayError([&] { gateway.decide(id, false, kWorkspace); }), Case::notFound);
    }
    EXPECT_EQ(gatewayError([&] { gateway.decide(rejected, true, "ws_other"); }), Case::notFound);
    EXPECT_EQ(rows("notes"), 1);
}

TEST_F(GatewayOperationsTest, AFailedApplyIsRecordedAndItsErrorReachesTheCaller) {
    const TaskRecord task = localTask("Close me");
    const std::string id = propose("task.close", {{"id", task.id}});
    // Archived after the proposal was accepted, so the proposal was valid when made and fails only
    // when applied.
    writer.archiveTask(task.id, kWorkspace, task.revision);
    // Counted after the archiving, which may add audit rows of its own; the later comparison then
    // covers the failed apply alone.
    const auto before = rows("write_audit");
    clock->set("2025-03-04T09:00:00Z");
    try {
        gateway.decide(id, true, kWorkspace);
        ADD_FAILURE() << "the apply step should fail";
    } catch (const SQLiteTaskStoreError& error) {
        // Caught by hand so the error value can be compared: the caller gets the store's own
        // error, not a gateway error wrapped around it.
        EXPECT_EQ(error, SQLiteTaskStoreError::taskNotFound(task.id));
    }
    const auto failed = *gateway.operation(id, kWorkspace);
    EXPECT_EQ(failed.status, "failed");
    EXPECT_EQ(failed.errorCode, std::optional<std::string>("apply_failed"));
    EXPECT_EQ(failed.errorMessage, std::optional<std::string>("taskNotFound(\"" + task.id + "\")"));
    // A failed operation has a decision time but no applied time. The failure is kept on the row
    // although the apply step itself left no audit entry.
    EXPECT_EQ(failed.decidedAt, std::optional<std::string>("2025-03-04T09:00:00Z"));
    EXPECT_FALSE(failed.appliedAt);
    EXPECT_EQ(rows("write_audit"), before);
}

TEST_F(GatewayOperationsTest, AReplacementApprovedAfterTheUsersEditIsRefused) {
    const NoteRecord note = localNote("Plan", "original");
    const GatewayPayload replace = {
        {"id", note.id}, {"mode", "replace"}, {"body_markdown", "agent text"}, {"confirm_replace", true}};
    // Both proposals are made before the user's edit. They differ in mode: one replaces the body,
    // the other adds to it.
    const std::string stale = propose("note.update", replace);
    const std::string append = propose("note.update", {{"id", note.id}, {"body_markdown", "agent addition"}});
    clock->set("2025-03-04T08:05:00Z");
    const NoteRecord edited =
        writer.updateNote(note.id, kWorkspace, note.title, "user text", note.revision, true, true, {}, {"local"});

    clock->set("2025-03-04T08:10:00Z");
    // The note has changed since the replacement was proposed, so applying it would overwrite the
    // user's text. It fails, and the whole note record stays as the user left it.
    EXPECT_THROW(gateway.decide(stale, true, kWorkspace), SQLiteTaskStoreError);
    EXPECT_EQ(status(stale), "failed");
    EXPECT_EQ(store->note(note.id, kWorkspace, false), edited);
    gateway.decide(append, true, kWorkspace);
    // An addition can still be applied after the edit. It goes below the current body, after a
    // separator and the time of approval, 08:10, not the time of the proposal.
    EXPECT_EQ(store->note(note.id, kWorkspace, false).bodyMarkdown,
              "user text\n\n---\n2025-03-04T08:10:00Z\n\nagent addition");

    // Proposed after the edit, the same replacement applies.
    const std::string fresh = propose("note.update", replace);
    gateway.decide(fresh, true, kWorkspace);
    EXPECT_EQ(store->note(note.id, kWorkspace, false).bodyMarkdown, "agent text");
}

TEST_F(GatewayOperationsTest, RecordedErrorsAreCutAndKeepNoDatabaseText) {
    // Takes the error by value with its concrete type, because make_exception_ptr copies the
    // static type and a base reference would slice it.
    auto recorded = [](auto error) { return recordedErrorText(std::make_exception_ptr(error)); };
    const std::string longId(400, 'x');
    // The id alone has 400 characters, so the recorded text is cut to 300, counted in graphemes
    // and not in bytes.
    EXPECT_EQ(graphemeCount(recorded(SQLiteTaskStoreError::taskNotFound(longId))), 300u);
    // Messages of database errors are dropped and only the case name is kept, for the store's and
    // the gateway's error types alike.
    EXPECT_EQ(recorded(SQLiteTaskStoreError::sqlite("no such table: secret_table")), "sqlite");
    EXPECT_EQ(recorded(LocalToolGatewayError::sqlite("Invalid operation timestamp.")), "sqlite");
    // A case without a value is written without parentheses; one with a value is quoted, with
    // inner quotes escaped, as the next check shows.
    EXPECT_EQ(recorded(LocalToolGatewayError::notFound()), "notFound");
    EXPECT_EQ(recorded(CoreEngineError(CoreEngineErrorCode::invalidArgument, "startAt \"x\"")),
              R"(invalid_argument("startAt \"x\""))");

    // A database failure inside the apply step is recorded by its case only.
    const std::string id = propose("task.create", {{"title", "Blocked"}});
    db.execute("create trigger refuse_notes before insert on notes begin select raise(abort, 'private detail'); end;");
    EXPECT_THROW(gateway.decide(id, true, kWorkspace), SQLiteTaskStoreError);
    EXPECT_EQ(text("select error_message from gateway_operations where id=?;", {id}), "sqlite");
    EXPECT_EQ(rows("notes"), 0);
}

TEST_F(GatewayOperationsTest, ApprovingOneAppliesOnceAndAnswersAlreadyAppliedAfter) {
    const std::string id = propose("task.create", {{"title", "Approve me"}});
    const auto first = gateway.approveOne(id, kWorkspace);
    EXPECT_EQ(first["status"], "applied");
    EXPECT_EQ(first["already_applied"], false);
    // One key more than the 18 of an operation row, which fits the added already_applied.
    EXPECT_EQ(first.size(), 19u);
    const auto audit = rows("write_audit");
    // Approving again is not an error. It returns the same entity and writes neither an audit
    // entry nor a second note.
    const auto second = gateway.approveOne(id, kWorkspace);
    EXPECT_EQ(second["already_applied"], true);
    EXPECT_EQ(second["entity_id"], first["entity_id"]);
    EXPECT_EQ(rows("write_audit"), audit);
    EXPECT_EQ(rows("notes"), 1);

    const std::string rejected = propose("task.create", {{"title", "Rejected"}});
    gateway.decide(rejected, false, kWorkspace);
    // Only an applied operation gets the friendly repeat answer; a rejected one is reported as not
    // found.
    EXPECT_EQ(gatewayError([&] { gateway.approveOne(rejected, kWorkspace); }), Case::notFound);

    const std::string withdrawn = propose("task.create", {{"title", "Withdrawn"}});
    // The scope was granted when the operation was proposed. It is checked again at approval, and
    // a refusal there leaves the operation pending instead of marking it failed.
    grant("tasks:create", false);
    EXPECT_EQ(gatewayError([&] { gateway.approveOne(withdrawn, kWorkspace); }), Case::forbiddenScope);
    EXPECT_EQ(status(withdrawn), "pending");
}

TEST_F(GatewayOperationsTest, ApprovingAllGoesOnPastRefusalsAndFailedApplies) {
    std::vector<std::string> ids;
    ids.push_back(propose("task.create", {{"title", "One"}}));
    // The clock moves one second per proposal so that the order is certain. The results come back
    // oldest first, the reverse of the list queries.
    clock->set("2025-03-04T08:00:01Z");
    ids.push_back(propose("note.create", {{"title", "Two"}}));
    clock->set("2025-03-04T08:00:02Z");
    ids.push_back(propose("task.create", {{"title", "Three"}}));
    const TaskRecord gone = localTask("Gone");
    clock->set("2025-03-04T08:00:03Z");
    ids.push_back(propose("task.close", {{"id", gone.id}}));
    // Archiving the task makes the fourth operation fail when it is applied, while the withdrawn
    // permission below stops the second before it is applied.
    writer.archiveTask(gone.id, kWorkspace, gone.revision);
    grant("notes:create", false);

    const auto answer = gateway.approvePendingOperations({{"all", true}}, kWorkspace);
    EXPECT_EQ(answer["approved"], 2);
    EXPECT_EQ(answer["already_applied"], 0);
    // Counts both kinds of failure: the refused note.create and the task.close whose target is
    // gone. The third operation still went through after the second was refused.
    EXPECT_EQ(answer["failed"], 2);
    const auto& results = answer["results"];
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0]["id"], ids[0]);
    EXPECT_EQ(results[0]["ok"], true);
    EXPECT_EQ(results[0]["status"], "applied");
    EXPECT_TRUE(results[0]["entity_id"].is_string());
    // The serialized text is compared, so the entry must hold exactly these three keys in this
    // order, with no status or entity id.
    EXPECT_EQ(results[1].dump(), GatewayDocument({{"id", ids[1]}, {"ok", false}, {"code", "forbidden_scope"}}).dump());
    EXPECT_EQ(results[2]["ok"], true);
    EXPECT_EQ(results[3]["code"], "apply_failed");
    // The two failures leave different traces: a missing permission keeps the operation pending, a
    // failed apply ends it as failed.
    EXPECT_EQ(status(ids[1]), "pending");
    EXPECT_EQ(status(ids[3]), "failed");
    EXPECT_EQ(rows("notes"), 2);
}

TEST_F(GatewayOperationsTest, ApprovalNeedsAllTrueOrAnId) {
    // Approving everything takes the boolean true; the text "true" and the number 1 do not count.
    // A blank or numeric id is no id either, so each of these payloads is refused instead of being
    // read as a wish to approve all.
    for (const auto& payload : {GatewayPayload::object(), GatewayPayload{{"all", "true"}}, GatewayPayload{{"all", 1}},
                                GatewayPayload{{"id", "  "}}, GatewayPayload{{"all", false}, {"id", 5}}}) {
        SCOPED_TRACE(payload.dump());
        EXPECT_EQ(gatewayError([&] { gateway.approvePendingOperations(payload, kWorkspace); }), Case::invalidPayload);
    }
    EXPECT_EQ(gatewayError([&] { gateway.approvePendingOperations({{"id", "op_missing"}}, kWorkspace); }),
              Case::notFound);
    const std::string id = propose("task.create", {{"title", "By id"}});
    // With an id, the answer is the document of that one operation, with status at the top level,
    // not a results list with counts.
    EXPECT_EQ(gateway.approvePendingOperations({{"id", " " + id + " "}}, kWorkspace)["status"], "applied");
}

TEST_F(GatewayOperationsTest, TimestampArithmetic) {
    // The sums follow the calendar: 24 hours after 28 February in a leap year is the 29th, and
    // going back from 1 January lands in the year before.
    EXPECT_EQ(GatewayOperations::addHours(24, "2024-02-28T12:00:00Z"), "2024-02-29T12:00:00Z");
    EXPECT_EQ(GatewayOperations::addHours(-24, "2025-01-01T00:00:00Z"), "2024-12-31T00:00:00Z");
    // Midnight at +02:00 is 22:00 UTC on the day before; one hour more gives 23:00. The result is
    // written in UTC whatever the input offset.
    EXPECT_EQ(GatewayOperations::addHours(1, "2025-01-01T00:00:00+02:00"), "2024-12-31T23:00:00Z");
    EXPECT_EQ(gatewayFailure([] { GatewayOperations::addHours(1, "yesterday"); }),
              LocalToolGatewayError::sqlite("Invalid operation timestamp."));
    // An unreadable creation time makes addHours throw, but pendingEntry must still return an
    // entry. It leaves out expires_at, so code that reads the list cannot count on that key.
    GatewayOperation broken;
    broken.id = "op_x";
    broken.createdAt = "garbage";
    const auto entry = GatewayOperations::pendingEntry(broken, kNow);
    EXPECT_EQ(entry.size(), 6u);
    EXPECT_FALSE(entry.contains("expires_at"));
}

}  // namespace
}  // namespace corvelane::test
