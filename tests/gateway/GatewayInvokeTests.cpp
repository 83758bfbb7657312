// Tool invocation: the checks in their order (gateway, transport,
// credential, scope), the permission matrix of every tool, de-duplication,
// the pending and auto-apply paths and the operation tools.
#include "GatewayFixture.h"

#include "core/gateway/GatewayCatalog.h"

namespace corvelane::test {
namespace {

using Case = LocalToolGatewayError::Case;

// Shared start state: the gateway open, one token per transport, and one row each for a task, a
// note and an event. SetUp follows a fixed order: the event id is read back from the tasks table,
// where the calendar line in the note is stored with source md-calendar, so the note has to be
// written first.
class GatewayInvokeTest : public GatewayTest {
protected:
    void SetUp() override {
        open();
        cli = token("cli");
        mcp = token("mcp");
        task = localTask("Local task");
        note = localNote("Calendar", "- 2025-03-05 10:00 Review");
        event = text("select id from tasks where source='md-calendar';");
    }
    // A valid payload for every tool of the catalogue.
    GatewayPayload payloadFor(const std::string& tool) {
        // The four tools share one payload. The title matters to task.update; the others have to
        // tolerate the extra key, since the tests expect an ok answer from each of them.
        if (tool == "task.get" || tool == "task.update" || tool == "task.close" || tool == "task.open") {
            return {{"id", task.id}, {"title", "Edited"}};
        }
        if (tool == "note.get") return {{"id", note.id}};
        if (tool == "note.update") return {{"id", note.id}, {"body_markdown", "more"}};
        if (tool == "event.get") return {{"id", event}};
        if (tool == "event.update") return {{"id", event}, {"start_at", "2025-03-06T10:00"}};
        if (tool == "event.create") return {{"title", "New event"}, {"start_at", "2025-03-06"}};
        if (tool == "task.create" || tool == "note.create") return {{"title", "New"}};
        // Tools without a branch above get an empty object. A catalogue tool that needs a field
        // therefore fails the tests below until it is given a branch here.
        return GatewayPayload::object();
    }
    // Reads come first, then writes, taken straight from the catalogue, so a tool added there
    // joins both loops below. The fixed totals of 16 and 8 operations then have to change with
    // each added write tool.
    static std::vector<std::string> tools() {
        std::vector<std::string> out;
        for (const auto& [tool, key] : GatewayCatalog::readScopes()) out.push_back(tool);
        for (const auto& [tool, key] : GatewayCatalog::writeScopes()) out.push_back(tool);
        return out;
    }
    // Looks among the read scopes and falls back to the write scopes. A tool in neither map makes
    // at() throw, so a misspelt name cannot quietly yield an empty scope.
    static std::string scopeOf(const std::string& tool) {
        auto read = GatewayCatalog::readScopes().find(tool);
        return read != GatewayCatalog::readScopes().end() ? read->second : GatewayCatalog::writeScopes().at(tool);
    }
    // Counts credentials that were ever used, not calls. It shows whether a refused call got as
    // far as authentication, and two calls with the same token still count once.
    std::int64_t usedCredentials() {
        return count("select count(*) from gateway_credentials where last_used_at is not null;");
    }

    std::string cli;
    std::string mcp;
    TaskRecord task;
    NoteRecord note;
    // Id of a row in the tasks table, not of the note that contains the calendar line.
    std::string event;
};

TEST_F(GatewayInvokeTest, EveryToolAnswersWhenItsPermissionIsGranted) {
    for (const auto& tool : tools()) {
        SCOPED_TRACE(tool);
        // Membership in the read map decides the expected answer: reads return data at once, while
        // writes return only a pending operation and its id.
        const bool isRead = GatewayCatalog::readScopes().count(tool) > 0;
        for (const auto& [transport, bearer] : {std::pair{"cli", cli}, std::pair{"mcp", mcp}}) {
            const auto answer = call(tool, payloadFor(tool), bearer, "", transport);
            EXPECT_EQ(answer["ok"], true);
            if (isRead) {
                EXPECT_TRUE(answer["data"].is_object());
            } else {
                EXPECT_EQ(answer["status"], "pending");
                EXPECT_TRUE(answer["operation_id"].is_string());
            }
        }
    }
    // Eight write tools over two transports give 16 operations. The single row in notes is the
    // calendar note from SetUp; an applied create would have added to it.
    EXPECT_EQ(rows("gateway_operations"), 16);
    EXPECT_EQ(rows("notes"), 1) << "nothing was applied";
}

TEST_F(GatewayInvokeTest, PermissionMatrix) {
    const auto issued = gateway.createCredential("cli", kWorkspace, std::nullopt);
    const std::string revoked = issued.token;
    // The token text is kept from before the revocation, so the calls below present a token that
    // was once valid.
    gateway.revokeCredential(issued.credential.id, kWorkspace);
    // Valid in itself, but issued for ws_other; the calls below use it against the fixture's own
    // workspace.
    const std::string foreign = gateway.createCredential("cli", "ws_other", std::nullopt).token;
    for (const auto& tool : tools()) {
        SCOPED_TRACE(tool);
        const GatewayPayload payload = payloadFor(tool);
        auto settings = openSettings();
        // The permission is tested both as a missing key and as an explicit false. Both must
        // refuse, so a scope that the settings do not mention counts as denied.
        settings.permissions.erase(scopeOf(tool));
        gateway.updateSettings(settings);
        EXPECT_EQ(gatewayError([&] { call(tool, payload, cli); }), Case::forbiddenScope);
        settings.permissions[scopeOf(tool)] = false;
        gateway.updateSettings(settings);
        EXPECT_EQ(gatewayError([&] { call(tool, payload, cli); }), Case::forbiddenScope);

        open();
        // Transport names are matched exactly: "CLI" is refused as a transport even though the
        // token is good and cli is enabled.
        EXPECT_EQ(gatewayError([&] { call(tool, payload, cli, "", "CLI"); }), Case::transportDisabled);
        // Revoked, foreign, wrong-transport and empty tokens all end in the same error, so the
        // caller is not told which of these applied.
        EXPECT_EQ(gatewayError([&] { call(tool, payload, revoked); }), Case::unauthorized);
        EXPECT_EQ(gatewayError([&] { call(tool, payload, foreign); }), Case::unauthorized);
        EXPECT_EQ(gatewayError([&] { call(tool, payload, mcp, "", "cli"); }), Case::unauthorized);
        EXPECT_EQ(gatewayError([&] { call(tool, payload, ""); }), Case::unauthorized);

        // Starts again from open settings, because the earlier object still denies this tool's
        // scope and would hide the transport result.
        settings = openSettings();
        settings.mcpEnabled = false;
        gateway.updateSettings(settings);
        EXPECT_EQ(gatewayError([&] { call(tool, payload, mcp, "", "mcp"); }), Case::transportDisabled);
        // Turning off mcp must leave cli working. This is the one call in each round that
        // succeeds, so each of the eight write tools leaves one operation, which is the total
        // checked at the end.
        EXPECT_NO_THROW(call(tool, payload, cli));
        settings.enabled = false;
        gateway.updateSettings(settings);
        EXPECT_EQ(gatewayError([&] { call(tool, payload, cli); }), Case::gatewayDisabled);
        open();
    }
    EXPECT_EQ(rows("gateway_operations"), 8) << "refused calls create no operation";
}

TEST_F(GatewayInvokeTest, CallsRefusedBeforeTheCredentialWriteNothing) {
    auto settings = openSettings();
    settings.enabled = false;
    gateway.updateSettings(settings);
    // The token is nonsense, yet the error names the gateway: the enabled check runs before the
    // credential is looked at.
    EXPECT_EQ(gatewayError([&] { call("operation.list", GatewayPayload::object(), "no token"); }),
              Case::gatewayDisabled);
    EXPECT_EQ(gatewayError([&] { call("task.query", GatewayPayload::object(), cli); }), Case::gatewayDisabled);
    settings.enabled = true;
    settings.cliEnabled = false;
    gateway.updateSettings(settings);
    EXPECT_EQ(gatewayError([&] { call("task.query", GatewayPayload::object(), cli); }), Case::transportDisabled);
    // An unknown transport name gives the same error as a known one that is switched off.
    EXPECT_EQ(gatewayError([&] { call("task.query", GatewayPayload::object(), cli, "", "http"); }),
              Case::transportDisabled);
    EXPECT_EQ(usedCredentials(), 0);
    // A call refused later has used its credential.
    open();
    // With the gateway open and a good token, an unknown tool and a payload that is not an object
    // are both reported as invalidPayload. Authentication has already happened by then.
    EXPECT_EQ(gatewayError([&] { call("task.nothing", GatewayPayload::object(), cli); }), Case::invalidPayload);
    EXPECT_EQ(gatewayError([&] { call("task.query", GatewayPayload::array({1}), cli); }), Case::invalidPayload);
    // Two calls were made, but with one credential, so the count is 1.
    EXPECT_EQ(usedCredentials(), 1);
    EXPECT_EQ(rows("gateway_operations"), 0);
}

TEST_F(GatewayInvokeTest, WithoutAuthenticationOnlyLoopbackCallsRunAndNothingIsApproved) {
    auto settings = openSettings();
    settings.authRequired = false;
    gateway.updateSettings(settings);
    EXPECT_EQ(gatewayError([&] {
                  // The last argument says whether the call came from loopback. With false, even a
                  // valid token does not help while authentication is off.
                  gateway.invoke("task.query", GatewayPayload::object(), "cli", cli, kWorkspace, "", false);
              }),
              Case::unauthorized);
    const auto answer = gateway.invoke("task.create", {{"title", "Open door"}}, "mcp", "", kWorkspace, "", true);
    // With no credential to name, the operation is recorded under a fixed actor id.
    EXPECT_EQ(text("select actor_id from gateway_operations where id=?;", {answer["operation_id"].get<std::string>()}),
              "loopback-open");
    EXPECT_EQ(gateway.invoke("operation.get", {{"id", answer["operation_id"]}}, "cli", "", kWorkspace, "", true)
                  ["data"]["operation"]["status"],
              "pending");
    // Approval stays closed in this mode, even for a loopback call over cli that carries a valid
    // token. Otherwise any local process could approve its own proposal.
    for (const char* tool : {"operation.approve", "operation.pending_list"}) {
        EXPECT_EQ(gatewayError([&] { gateway.invoke(tool, {{"all", true}}, "cli", cli, kWorkspace, "", true); }),
                  Case::unauthorized);
    }
    EXPECT_EQ(usedCredentials(), 0) << "no token is looked at";
    EXPECT_EQ(rows("notes"), 1);
}

TEST_F(GatewayInvokeTest, WithoutAuthenticationAWriteToAWorkspaceWithNoRowYetIsProposed) {
    auto settings = openSettings();
    settings.authRequired = false;
    gateway.updateSettings(settings);
    const std::string fresh = "ws_never_seen";
    // Makes sure the workspace row is really absent, so the count of 1 at the end can only come
    // from the proposal itself.
    ASSERT_EQ(count("select count(*) from workspaces where id=?;", {fresh}), 0);
    const auto answer = gateway.invoke("task.create", {{"title", "First"}}, "cli", "", fresh, "", true);
    EXPECT_EQ(answer["status"], "pending");
    EXPECT_EQ(count("select count(*) from gateway_operations where id=? and workspace_id=?;",
                    {answer["operation_id"].get<std::string>(), fresh}),
              1);
    EXPECT_EQ(count("select count(*) from workspaces where id=?;", {fresh}), 1);
}

TEST_F(GatewayInvokeTest, OperationToolsAnswerTheirCallers) {
    const std::string mine = call("task.create", {{"title", "Mine"}}, mcp, "", "mcp")["operation_id"];
    const std::string theirs = call("task.create", {{"title", "Theirs"}}, cli)["operation_id"];

    // The id is trimmed before the lookup, so the surrounding spaces do no harm.
    const auto got = call("operation.get", {{"id", " " + mine + " "}}, mcp, "", "mcp");
    EXPECT_EQ(got["data"]["operation"]["id"], mine);
    // An operation proposed by another credential is reported as not found, not as forbidden. A
    // numeric id on the next line is a payload error and is not converted to text.
    EXPECT_EQ(gatewayError([&] { call("operation.get", {{"id", theirs}}, mcp, "", "mcp"); }), Case::notFound);
    EXPECT_EQ(gatewayError([&] { call("operation.get", {{"id", 5}}, mcp, "", "mcp"); }), Case::invalidPayload);

    // The command-line tool, where the user approves, sees the whole
    // workspace; an agent sees only its own proposals.
    EXPECT_EQ(call("operation.list", GatewayPayload::object(), cli)["data"]["operations"].size(), 2u);
    const auto agentList = call("operation.list", GatewayPayload::object(), mcp, "", "mcp")["data"]["operations"];
    ASSERT_EQ(agentList.size(), 1u);
    EXPECT_EQ(agentList[0]["id"], mine);

    // The payload is one that approval accepts, so the refusal comes from the mcp caller and not
    // from validation.
    for (const char* tool : {"operation.approve", "operation.pending_list"}) {
        EXPECT_EQ(gatewayError([&] { call(tool, {{"all", true}}, mcp, "", "mcp"); }), Case::unauthorized);
    }
    const auto pending = call("operation.pending_list", GatewayPayload::object(), cli)["data"]["operations"];
    EXPECT_EQ(pending.size(), 2u);
    const auto approved = call("operation.approve", {{"id", mine}}, cli)["data"];
    EXPECT_EQ(approved["status"], "applied");
    EXPECT_EQ(approved["already_applied"], false);
}

TEST_F(GatewayInvokeTest, OperationListLimits) {
    // Authenticates directly to get the credential record that buildOperation needs; the rows
    // below are inserted without going through invoke.
    LocalGatewayCredential credential = gateway.authenticate(cli, "cli", kWorkspace);
    store->transaction([&] {
        // 105 rows exceed the cap of 100 tested below. Each gets its own request id, since a
        // credential cannot use the same one for two operations.
        for (int i = 0; i < 105; ++i) {
            auto record = gateway.buildOperation("task.create", {{"title", "x"}}, "tasks:create", credential,
                                                 kWorkspace, "bulk-" + std::to_string(i), "pending");
            gateway.insertOperation(record, "pending", std::nullopt, std::nullopt);
        }
    });
    auto listed = [&](const GatewayPayload& payload) {
        return call("operation.list", payload, cli)["data"]["operations"].size();
    };
    // The four cases in turn: 1000 is cut to 100, the text "5" is not parsed and falls back to the
    // default of 20, 0 is raised to 1, and 7 is used as given.
    EXPECT_EQ(listed({{"limit", 1000}}), 100u);
    EXPECT_EQ(listed({{"limit", "5"}}), 20u);
    EXPECT_EQ(listed({{"limit", 0}}), 1u);
    EXPECT_EQ(listed({{"limit", 7}}), 7u);
}

TEST_F(GatewayInvokeTest, RepeatedRequestIdsAnswerThePendingOperationOrRefuse) {
    const GatewayPayload payload = {{"title", "Once"}};
    const auto first = call("task.create", payload, cli, "req-1");
    const auto again = call("task.create", payload, cli, "req-1");
    // Compares the serialized answers, so the repeat must return the same operation id and the
    // same keys, not merely a similar result.
    EXPECT_EQ(again.dump(), first.dump());
    EXPECT_EQ(rows("gateway_operations"), 1);

    // A known request id is replayed only for the same tool and payload. Another title, another
    // tool or even a read with that id is refused.
    EXPECT_EQ(gatewayError([&] { call("task.create", {{"title", "Other"}}, cli, "req-1"); }), Case::duplicateRequest);
    EXPECT_EQ(gatewayError([&] { call("note.create", payload, cli, "req-1"); }), Case::duplicateRequest);
    EXPECT_EQ(gatewayError([&] { call("task.query", GatewayPayload::object(), cli, "req-1"); }),
              Case::duplicateRequest);
    // Another credential has its own request ids.
    EXPECT_NE(call("task.create", payload, mcp, "req-1", "mcp")["operation_id"], first["operation_id"]);

    // Once the operation has been rejected it is no longer pending, so the identical call is
    // refused and not answered with the old result.
    gateway.decide(first["operation_id"], false, kWorkspace);
    EXPECT_EQ(gatewayError([&] { call("task.create", payload, cli, "req-1"); }), Case::duplicateRequest);

    // Calls without a request id never merge.
    call("task.create", payload, cli, "");
    call("task.create", payload, cli, "");
    // Four rows share this payload: req-1 from cli, req-1 from mcp, and the two calls without an
    // id.
    EXPECT_EQ(count("select count(*) from gateway_operations where payload_json=?;", {R"({"title":"Once"})"}), 4);
    // Each call without an id was stored under a request id of its own; two equal or null values
    // would make this count smaller than 2.
    EXPECT_EQ(count("select count(distinct request_id) from gateway_operations where request_id != 'req-1';"), 2);
}

TEST_F(GatewayInvokeTest, AutoApplyOnlyForTaskCreateWhenBothSidesAskForIt) {
    struct Row {
        bool enabled;
        const char* tool;
        GatewayPayload payload;
        const char* status;
    };
    // Only the first row meets all conditions: setting on, task.create, and a flag that is the
    // boolean true. Each other row breaks one of them; the text "true" does not count as a flag.
    const std::vector<Row> table = {
        {true, "task.create", {{"title", "Auto"}, {"auto_apply", true}}, "applied"},
        {false, "task.create", {{"title", "Setting off"}, {"auto_apply", true}}, "pending"},
        {true, "task.create", {{"title", "Text flag"}, {"auto_apply", "true"}}, "pending"},
        {true, "task.create", {{"title", "No flag"}}, "pending"},
        {true, "task.update", {{"id", task.id}, {"title", "Edited"}, {"auto_apply", true}}, "pending"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.payload.dump());
        open(row.enabled);
        const auto answer = call(row.tool, row.payload, cli);
        EXPECT_EQ(answer["status"], row.status);
        const std::string id = answer["operation_id"];
        EXPECT_EQ(text("select status from gateway_operations where id=?;", {id}), row.status);
        if (std::string(row.status) == "applied") {
            // An applied answer has five keys, including entity_id; a pending one has four.
            EXPECT_EQ(answer.size(), 5u);
            const std::string taskId = answer["entity_id"];
            EXPECT_EQ(store->task(taskId, kWorkspace).title, "Auto");
            EXPECT_EQ(text("select entity_id from gateway_operations where id=?;", {id}), taskId);
            // The clock has not moved, so deciding and applying carry the same time as the call.
            EXPECT_EQ(text("select decided_at from gateway_operations where id=?;", {id}), kNow);
            EXPECT_EQ(text("select applied_at from gateway_operations where id=?;", {id}), kNow);
        } else {
            EXPECT_EQ(answer.size(), 4u);
        }
    }
    // The update row asked for auto_apply as well, but stayed a proposal, so the task keeps its
    // title.
    EXPECT_EQ(store->task(task.id, kWorkspace).title, "Local task");
}

TEST_F(GatewayInvokeTest, AFailedAutoApplyLeavesNoRow) {
    open(true);
    const auto before = rows("write_audit");
    // Applying task.create inserts into notes, so this trigger makes the apply step fail after the
    // call has passed its checks. It is created after SetUp, which has to insert a note itself.
    db.execute("create trigger refuse_notes before insert on notes begin select raise(abort, 'refused'); end;");
    EXPECT_THROW(call("task.create", {{"title", "Doomed"}, {"auto_apply", true}}, cli, "req-doomed"),
                 SQLiteTaskStoreError);
    // The operation row and the apply step are undone together. An approval that fails later
    // behaves differently: there the row stays and is marked failed.
    EXPECT_EQ(rows("gateway_operations"), 0);
    EXPECT_EQ(rows("write_audit"), before);
    db.execute("drop trigger refuse_notes;");
    // The request id was never used, so the same call may run again.
    EXPECT_EQ(call("task.create", {{"title", "Doomed"}, {"auto_apply", true}}, cli, "req-doomed")["status"], "applied");
}

TEST_F(GatewayInvokeTest, ValidationAndReadErrorsPassThrough) {
    // 61 characters is one over the limit of 60. The whole error is compared, so the wording and
    // the count in it are fixed by this test.
    EXPECT_EQ(gatewayFailure([&] { call("task.create", {{"title", std::string(61, 'x')}}, cli); }),
              LocalToolGatewayError::payloadTooLarge("title exceeds 60 characters (got 61).", false));
    // An explicit null is refused; it is not treated as if the key were left out.
    EXPECT_EQ(gatewayError([&] { call("task.create", {{"title", "Due"}, {"due_at", nullptr}}, cli); }),
              Case::invalidPayload);
    EXPECT_EQ(gatewayError([&] { call("task.get", {{"id", "tsk_missing"}}, cli); }), Case::notFound);
    // The month and day lack their leading zeros, and the parser does not accept the short form.
    EXPECT_EQ(gatewayFailure([&] { call("event.create", {{"title", "E"}, {"start_at", "2025-3-4"}}, cli); }),
              LocalToolGatewayError::invalidDatetime("start_at cannot be parsed as an event datetime: 2025-3-4"));
    // Payload checks run before anything is stored, so the refused writes leave no pending row.
    EXPECT_EQ(rows("gateway_operations"), 0);
    const auto read = call("note.get", {{"id", note.id}}, cli);
    EXPECT_EQ(read["ok"], true);
    // note.get answers with an array, even for a single id.
    EXPECT_EQ(read["data"]["notes"][0]["id"], note.id);
}

}  // namespace
}  // namespace corvelane::test
