// The guardrails of write payloads at their limits, the content checks, the
// event date checks (with the real engine round trip) and what each write
// tool needs of its payload and target.
#include "GatewayFixture.h"

#include "core/gateway/GatewayGuardrails.h"
#include "core/services/NoteBodyParsing.h"
#include "core/base/CanonicalJSON.h"

namespace corvelane::test {
namespace {

using Case = LocalToolGatewayError::Case;
namespace Guardrails = GatewayGuardrails;

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

class GatewayGuardrailsTest : public GatewayTest {
protected:
    void validate(const std::string& tool, const GatewayPayload& payload) {
        gateway.validateWrite(tool, payload, kWorkspace);
    }
    LocalToolGatewayError refusal(const std::string& tool, const GatewayPayload& payload) {
        return gatewayFailure([&] { validate(tool, payload); });
    }
};

TEST_F(GatewayGuardrailsTest, BodyOfExactlyTheLimitPassesAndOneByteMoreFails) {
    // Many keys of short values stay clear of every field limit.
    GatewayPayload payload = {{"title", "T"}};
    for (int i = 0; canonicalJSON(payload).size() < Guardrails::kBodySizeBytes - 200; ++i) {
        payload["k" + std::to_string(100000 + i)] = repeat("x", 100);
    }
    // The writer escapes every "/" as "\/": the limit counts written bytes.
    payload["pad"] = "";
    const std::size_t room = Guardrails::kBodySizeBytes - canonicalJSON(payload).size();
    payload["pad"] = repeat("/", room / 2) + repeat("y", room % 2);
    ASSERT_EQ(canonicalJSON(payload).size(), 65536u);
    EXPECT_NO_THROW(validate("note.create", payload));

    payload["pad"] = payload["pad"].get<std::string>() + "y";
    EXPECT_EQ(refusal("note.create", payload),
              LocalToolGatewayError::payloadTooLarge("Request body exceeds 65536 bytes (got 65537).", true));
}

TEST_F(GatewayGuardrailsTest, TitleAndTextLimitsCountTrimmedCharacters) {
    const std::string title60 = repeat("é", 59) + "👍🏽";  // graphemes, not bytes or scalars
    EXPECT_NO_THROW(validate("note.create", {{"title", "  " + title60 + "\n"}}));
    EXPECT_EQ(refusal("note.create", {{"title", title60 + "x"}}),
              LocalToolGatewayError::payloadTooLarge("title exceeds 60 characters (got 61).", false));

    const std::string text10000 = repeat("word ", 2000).substr(0, 9999) + "字";
    EXPECT_NO_THROW(validate("note.create", {{"title", "T"}, {"body_markdown", text10000}}));
    EXPECT_EQ(refusal("note.create", {{"title", "T"}, {"body_markdown", text10000 + "x"}}),
              LocalToolGatewayError::payloadTooLarge("body_markdown exceeds 10000 characters (got 10001).", false));
    // The length is checked before the content of the same field.
    EXPECT_EQ(refusal("task.create", {{"title", "T"}, {"description", "<script>" + text10000}}),
              LocalToolGatewayError::payloadTooLarge("description exceeds 10000 characters (got 10008).", false));
}

TEST_F(GatewayGuardrailsTest, DangerousContentReasons) {
    struct Row {
        std::string text;
        std::optional<std::string> reason;
    };
    const Row table[] = {
        {"see <SCRIPT src=x>", "裸 <script> 标签"},
        {"<IFrame>", "裸 <iframe> 标签"},
        {"[x](JavaScript:alert(1))", "javascript: URI"},
        {"data:text/html;base64,AAAA", "data:text/html URI"},
        {"<img onerror=alert(1)>", "inline on...= event attribute"},
        {"onclick = go", "inline on...= event attribute"},
        {"if condition = x", "inline on...= event attribute"},
        {"connection=", "inline on...= event attribute"},
        {"on\t\t=", std::nullopt},
        {"a lesson= learnt", std::nullopt},
        {"on=", std::nullopt},
        {"one two", std::nullopt},
        {"bell \x1b[0m", "control character U+1B"},
        {"delete \x7f", "control character U+7F"},
        {"c1 \xc2\x85", "control character U+85"},
        {"tab\tline\ncarriage\r", std::nullopt},
        {repeat("a", 2047), std::nullopt},
        {"x " + repeat("a", 2048) + " y", "uninterrupted token of 2048+ characters (base64/hex blob)"},
        {repeat("é", 2047) + "\n" + repeat("字", 2047), std::nullopt},
        {repeat("👍🏽", 2048), "uninterrupted token of 2048+ characters (base64/hex blob)"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text.substr(0, 40));
        EXPECT_EQ(Guardrails::dangerousContentReason(row.text), row.reason);
    }
    EXPECT_EQ(refusal("note.create", {{"title", "T"}, {"body_markdown", "x onerror=1"}}),
              LocalToolGatewayError::dangerousContent(
                  "body_markdown contains dangerous content: inline on...= event attribute"));
    EXPECT_EQ(refusal("task.create", {{"title", "T"}, {"description", "\x01"}}),
              LocalToolGatewayError::dangerousContent("description contains dangerous content: control character U+1"));
}

TEST_F(GatewayGuardrailsTest, DateTextShapes) {
    EXPECT_EQ(Guardrails::normalizedDateKey("2025-03-04"), std::optional<std::string>("2025-03-04"));
    EXPECT_EQ(Guardrails::normalizedDateKey("2025-3-4"), std::nullopt);
    EXPECT_EQ(Guardrails::normalizedDateKey("2025-03-04-"), std::nullopt);
    EXPECT_EQ(Guardrails::normalizedDatetime("2025-03-04T09:30"), std::optional<std::string>("2025-03-04T09:30:00"));
    EXPECT_EQ(Guardrails::normalizedDatetime("2025-03-04T09:30:15"),
              std::optional<std::string>("2025-03-04T09:30:00"));
    EXPECT_EQ(Guardrails::normalizedDatetime("2025-03-04T25:99"), std::optional<std::string>("2025-03-04T25:99:00"));
    for (const char* bad : {"2025-03-04T9:30", "2025-03-04T09:30Z", "2025-03-04T09", "2025-03-04T09:30:15.5",
                            "2025-03-04 09:30", "2025-03-04T09:30:15:00"}) {
        EXPECT_EQ(Guardrails::normalizedDatetime(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(Guardrails::dayDate("1970-01-02"), 86400);
    EXPECT_EQ(Guardrails::dayDate("2025-02-30"), std::nullopt);
    EXPECT_TRUE(Guardrails::dateWithinWindow("2026-03-04", "2025-03-04"));
    EXPECT_FALSE(Guardrails::dateWithinWindow("2026-03-05", "2025-03-04"));
    EXPECT_TRUE(Guardrails::dateWithinWindow("2024-03-05", "2025-03-04"));  // 364 days: 2024 is a leap year
    EXPECT_FALSE(Guardrails::dateWithinWindow("2024-03-03", "2025-03-04"));
}

TEST_F(GatewayGuardrailsTest, EventDatesAreCheckedWithTheEngineAndTheWindow) {
    using E = LocalToolGatewayError;
    struct Row {
        std::string start;
        std::optional<E> error;
    };
    const Row table[] = {
        {"2025-03-04T09:30", std::nullopt},
        {"2025-03-04", std::nullopt},
        {"  2025-03-04T09:30:15 ", std::nullopt},
        {"2026-03-04", std::nullopt},
        {"2024-03-05T00:00", std::nullopt},
        {"2025-3-4", E::invalidDatetime("start_at cannot be parsed as an event datetime: 2025-3-4")},
        {"2025-03-04T09:30Z", E::invalidDatetime("start_at cannot be parsed as an event datetime: 2025-03-04T09:30Z")},
        {"2025-02-30", E::invalidDatetime("start_at is not a real calendar date: 2025-02-30")},
        {"2025-03-04T25:99", E::invalidDatetime("start_at does not survive engine round-trip: 2025-03-04T25:99")},
        {"2026-03-05", E::dateOutOfRange("start_at 2026-03-05 is outside the allowed ±365-day window around 2025-03-04")},
        {"2024-03-03T10:00", E::dateOutOfRange("start_at 2024-03-03 is outside the allowed ±365-day window around 2025-03-04")},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.start);
        const GatewayPayload payload = {{"title", "Standup"}, {"start_at", row.start}};
        if (row.error) {
            EXPECT_EQ(refusal("event.create", payload), *row.error);
        } else {
            EXPECT_NO_THROW(validate("event.create", payload));
        }
    }
    EXPECT_EQ(refusal("event.create", {{"title", "S"}, {"start_at", "2025-03-04"}, {"end_at", "2025-02-30T10:00"}}),
              E::invalidDatetime("end_at is not a real calendar date: 2025-02-30T10:00"));
    EXPECT_NO_THROW(validate("event.create", {{"title", "S"}, {"start_at", "2025-03-04"}, {"end_at", "  "}}));
    // The window is around the clock's day, not the machine's.
    clock->set("2030-01-01T00:00:00Z");
    EXPECT_EQ(gatewayError([&] { validate("event.create", {{"title", "S"}, {"start_at", "2025-03-04"}}); }),
              Case::dateOutOfRange);
}

TEST_F(GatewayGuardrailsTest, AnEngineThatCannotRunRefusesEveryDatedEventWrite) {
    CoreEngine unavailable(std::nullopt);
    LocalToolGateway offline(store, clock, unavailable);
    try {
        offline.validateWrite("event.create", {{"title", "S"}, {"start_at", "2025-03-04"}}, kWorkspace);
        ADD_FAILURE() << "validated without an engine";
    } catch (const CoreEngineError& error) {
        EXPECT_EQ(error.code(), CoreEngineErrorCode::engineUnavailable);
    }
    EXPECT_NO_THROW(offline.validateWrite("task.create", {{"title", "No dates, no engine"}}, kWorkspace));
}

TEST_F(GatewayGuardrailsTest, PayloadReadersNeverTurnOtherValuesIntoText) {
    const GatewayPayload payload = {{"spaces", " \t\n "}, {"padded", "  a b \u3000"}, {"number", 5},
                                    {"flag", true},       {"list", {"x"}},          {"null", nullptr}};
    EXPECT_EQ(PayloadReader::text(payload, "spaces"), std::optional<std::string>(""));
    EXPECT_EQ(PayloadReader::optional(payload, "spaces"), std::nullopt);
    EXPECT_EQ(PayloadReader::string(payload, "padded"), "a b");
    for (const char* key : {"number", "flag", "list", "null", "absent"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(PayloadReader::text(payload, key), std::nullopt);
        EXPECT_EQ(PayloadReader::optional(payload, key), std::nullopt);
        EXPECT_EQ(PayloadReader::string(payload, key), "");
    }
    EXPECT_TRUE(PayloadReader::isTrue(payload, "flag"));
    EXPECT_FALSE(PayloadReader::isTrue(payload, "number"));
    EXPECT_EQ(PayloadReader::integer(payload, "number"), std::optional<std::int64_t>(5));
    EXPECT_EQ(PayloadReader::integer(payload, "flag"), std::nullopt);
    EXPECT_EQ(PayloadReader::text(GatewayPayload::array({"x"}), "0"), std::nullopt);
}

TEST_F(GatewayGuardrailsTest, RequiredAndForbiddenKeysOfTheCreateTools) {
    EXPECT_EQ(gatewayError([&] { validate("task.create", {{"title", "   "}}); }), Case::invalidPayload);
    EXPECT_EQ(gatewayError([&] { validate("note.create", {{"title", 5}}); }), Case::invalidPayload);
    EXPECT_EQ(gatewayError([&] { validate("event.create", {{"title", "E"}}); }), Case::invalidPayload);
    EXPECT_NO_THROW(validate("task.create", {{"title", "Buy milk"}, {"description", "2 litres"}}));
    for (const char* key : {"priority", "start_at", "scheduled_at", "due_at", "recurrence", "parent_id"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(gatewayError([&] { validate("task.create", {{"title", "T"}, {key, nullptr}}); }),
                  Case::invalidPayload);
    }
}

TEST_F(GatewayGuardrailsTest, NoteUpdateModes) {
    const NoteRecord note = localNote("Plan", "body");
    EXPECT_NO_THROW(validate("note.update", {{"id", note.id}, {"body_markdown", "more"}}));
    EXPECT_NO_THROW(validate("note.update", {{"id", note.id}, {"mode", "append"}}));
    EXPECT_EQ(gatewayError([&] { validate("note.update", {{"id", note.id}, {"mode", "merge"}}); }),
              Case::invalidPayload);
    EXPECT_EQ(gatewayError([&] { validate("note.update", {{"id", note.id}, {"mode", "replace"}, {"body_markdown", "x"}}); }),
              Case::replaceNotConfirmed);
    EXPECT_EQ(gatewayError([&] {
                  validate("note.update",
                           {{"id", note.id}, {"mode", "replace"}, {"body_markdown", "x"}, {"confirm_replace", "true"}});
              }),
              Case::replaceNotConfirmed);
    EXPECT_NO_THROW(validate("note.update",
                             {{"id", note.id}, {"mode", "replace"}, {"body_markdown", "x"}, {"confirm_replace", true}}));
    // Replacing without a body would erase the note: refused, confirmed or not.
    EXPECT_EQ(gatewayError([&] { validate("note.update", {{"id", note.id}, {"mode", "replace"}, {"confirm_replace", true}}); }),
              Case::invalidPayload);
}

TEST_F(GatewayGuardrailsTest, TargetsAndSourcesOfTheUpdateTools) {
    const TaskRecord local = localTask("Local");
    const TaskRecord obsidian = localTask("Obsidian", "obsidian");
    const TaskRecord calendar = localTask("Meeting", "apple-calendar");
    const TaskRecord reminder = localTask("Remind", "apple-reminders");
    const TaskRecord mdEvent = localTask("Note event", "md-calendar");
    const NoteRecord note = localNote("Plan", "body");
    struct Row {
        const char* tool;
        GatewayPayload payload;
        std::optional<Case> error;
    };
    const std::vector<Row> table = {
        {"task.close", {{"id", local.id}}, std::nullopt},
        {"task.open", {{"taskId", local.id}}, std::nullopt},
        // Local to the gateway, yet the write path completes and edits only
        // local tasks: refused now rather than failing at approval.
        {"task.open", {{"taskId", obsidian.id}}, Case::readOnlySource},
        {"task.update", {{"id", obsidian.id}, {"title", "x"}}, Case::readOnlySource},
        {"task.close", {{"id", calendar.id}}, Case::eventCannotChangeStatus},
        {"task.close", {{"id", mdEvent.id}}, Case::eventCannotChangeStatus},
        {"task.close", {{"id", reminder.id}}, Case::readOnlySource},
        {"task.close", {{"id", "tsk_missing"}}, Case::notFound},
        {"task.close", {{"id", " "}, {"taskId", local.id}}, Case::invalidPayload},
        {"task.close", GatewayPayload::object(), Case::invalidPayload},
        {"task.update", {{"id", local.id}, {"title", "New"}}, std::nullopt},
        {"task.update", {{"taskId", calendar.id}}, Case::readOnlySource},
        {"task.update", {{"noteId", local.id}}, Case::invalidPayload},
        {"note.update", {{"noteId", note.id}}, std::nullopt},
        {"note.update", {{"id", 7}, {"noteId", note.id}}, std::nullopt},
        {"note.update", {{"taskId", note.id}}, Case::invalidPayload},
        {"note.update", {{"id", "nte_missing"}}, Case::notFound},
        {"event.update", {{"eventId", mdEvent.id}}, std::nullopt},
        {"event.update", {{"id", local.id}}, Case::readOnlySource},
        {"event.update", {{"id", calendar.id}}, Case::readOnlySource},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.tool) + " " + row.payload.dump());
        if (row.error) {
            EXPECT_EQ(gatewayError([&] { validate(row.tool, row.payload); }), *row.error);
        } else {
            EXPECT_NO_THROW(validate(row.tool, row.payload));
        }
    }
}

TEST_F(GatewayGuardrailsTest, ValidationWritesNothing) {
    localNote("Plan", "body");
    const auto outbox = rows("sync_outbox");
    const auto audit = rows("write_audit");
    EXPECT_ANY_THROW(validate("task.create", {{"title", repeat("x", 61)}}));
    EXPECT_NO_THROW(validate("event.create", {{"title", "S"}, {"start_at", "2025-03-04"}}));
    EXPECT_EQ(rows("sync_outbox"), outbox);
    EXPECT_EQ(rows("write_audit"), audit);
    EXPECT_EQ(rows("notes"), 1);
    EXPECT_EQ(rows("gateway_operations"), 0);
}

}  // namespace
}  // namespace corvelane::test
