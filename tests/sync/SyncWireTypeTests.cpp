/*
 * Tests how the sync records for push and pull are read from and written to their JSON wire form.
 * decodeJSONText turns a text into a typed record or throws a JSONDecodingError that names the key
 * at fault, and encodeJSONText writes the record back. The decoding tests fix which keys may be
 * missing, null or of another number spelling. The encoding tests compare exact text, so key order
 * and escaping count as part of the format. Round trips then check that both directions agree.
 */
#include "core/base/JSONDecodingError.h"
#include "core/base/JSONText.h"
#include "core/sync/SyncV1Pull.h"
#include "core/sync/SyncV1Push.h"

#include <gtest/gtest.h>

#include <functional>

using namespace corvelane;

namespace {

// Runs `decode` and returns the decoding error it throws.
JSONDecodingError decodingError(const std::function<void()>& decode) {
    try {
        decode();
    } catch (const JSONDecodingError& error) {
        return error;
    }
    // A decoder that accepts bad input is recorded as a failure here. The stand-by error below
    // gives the caller something to compare, so a loop over cases goes on to the next one.
    ADD_FAILURE() << "decoded without error";
    return JSONDecodingError::dataCorrupted("none");
}

// The second accepted entry has only its required key, conflicts and remote_cursor are missing
// altogether, and "extra" is a key that no record knows, which decoding must pass over.
const char* const kPushResponse = R"({
  "protocol_version": 1,
  "accepted": [{"outbox_id": "out_a", "remote_revision": 4, "remote_updated_at": "2026-03-01T08:15:00Z"},
               {"outbox_id": "out_b"}],
  "rejected": [{"outbox_id": "out_c", "code": "stale_base", "message": "base too old",
                "server_copy": {"id": "tsk_1", "revision": 9, "tags": ["a", {"x": null}]}, "last_sequence": 41}],
  "server_time": "2026-03-01T08:15:01Z",
  "extra": {"ignored": true}
})";

TEST(SyncPushResponse, DecodesEveryFieldAndLeavesOutMissingOptionals) {
    auto response = decodeJSONText<SyncV1PushResponse>(kPushResponse);
    EXPECT_EQ(response.protocolVersion, 1);
    ASSERT_EQ(response.accepted.size(), 2u);
    // The fields are given by position: outbox id, remote revision, remote update time. The outer
    // parentheses are needed because the macro would otherwise split its arguments at the commas
    // inside the braces.
    EXPECT_EQ(response.accepted[0], (SyncV1Accepted{"out_a", 4, "2026-03-01T08:15:00Z"}));
    EXPECT_EQ(response.accepted[1], (SyncV1Accepted{"out_b", std::nullopt, std::nullopt}));
    ASSERT_EQ(response.rejected.size(), 1u);
    const auto& rejected = response.rejected[0];
    EXPECT_EQ(rejected.outboxId, "out_c");
    EXPECT_EQ(rejected.code, "stale_base");
    EXPECT_EQ(rejected.message, "base too old");
    // ASSERT stops the test here, since the next check dereferences the optional.
    ASSERT_TRUE(rejected.serverCopy.has_value());
    // The server copy is held as a bare object map, so it is wrapped in a JSONValue to compare it,
    // nested list included, with a parsed text in one step.
    EXPECT_EQ(JSONValue::object(*rejected.serverCopy),
              JSONValue::parse(R"({"id":"tsk_1","revision":9,"tags":["a",{"x":null}]})"));
    EXPECT_EQ(rejected.lastSequence, 41);
    // A missing list decodes to nullopt and not to an empty list, so a reader can tell "no
    // conflicts key" from "no conflicts".
    EXPECT_EQ(response.conflicts, std::nullopt);
    EXPECT_EQ(response.remoteCursor, std::nullopt);
    EXPECT_EQ(response.serverTime, "2026-03-01T08:15:01Z");
}

TEST(SyncPushResponse, ConflictsAndCursorDecodeWhenPresentAndNullMeansAbsent) {
    auto response = decodeJSONText<SyncV1PushResponse>(
        R"({"protocol_version":1,"accepted":[],"rejected":[{"outbox_id":"o","code":"c","message":"m",)"
        R"("server_copy":null,"last_sequence":null}],"server_time":"t","remote_cursor":"cur-9",)"
        R"("conflicts":[{"entity_type":"task","entity_id":"tsk_1","base_server_seq":3,"last_sequence":5},)"
        R"({"entity_type":"note","entity_id":"nte_1"}]})");
    EXPECT_EQ(response.remoteCursor, "cur-9");
    ASSERT_TRUE(response.conflicts.has_value());
    // The last two positions are base_server_seq and last_sequence. The second conflict has
    // neither key and is still accepted, with both left as nullopt.
    EXPECT_EQ(*response.conflicts, (std::vector<SyncV1Conflict>{{"task", "tsk_1", 3, 5},
                                                                 {"note", "nte_1", std::nullopt, std::nullopt}}));
    // The text holds null for both keys, which gives the same result as leaving them out. This
    // leniency is for optional keys only; a required key holding null is an error, as the table of
    // faults below shows.
    EXPECT_EQ(response.rejected.at(0).serverCopy, std::nullopt);
    EXPECT_EQ(response.rejected.at(0).lastSequence, std::nullopt);
}

TEST(SyncPullResponse, DecodesOptionalWorkspaceAndCursor) {
    // The smallest page the decoder accepts: version, server time and a list of changes, which may
    // be empty but must be there.
    auto bare = decodeJSONText<SyncV1PullResponse>(R"({"protocol_version":1,"server_time":"t","changes":[]})");
    EXPECT_EQ(bare.workspaceId, std::nullopt);
    EXPECT_EQ(bare.remoteCursor, std::nullopt);
    EXPECT_TRUE(bare.changes.empty());

    auto full = decodeJSONText<SyncV1PullResponse>(
        R"({"protocol_version":1,"server_time":"t","workspace_id":"ws","remote_cursor":"c2","changes":[)"
        R"({"entity_type":"task","entity_id":"tsk_1","operation":"upsert","payload":{"id":"tsk_1"},"sequence":12},)"
        R"({"entity_type":"note","entity_id":"nte_1","operation":"delete","payload":{}}]})");
    EXPECT_EQ(full.workspaceId, "ws");
    EXPECT_EQ(full.remoteCursor, "c2");
    ASSERT_EQ(full.changes.size(), 2u);
    EXPECT_EQ(full.changes[0].sequence, 12);
    EXPECT_EQ(full.changes[0].payload.at("id"), JSONValue::string("tsk_1"));
    // The delete change has no sequence and an empty payload. The sequence is optional; the
    // payload key is required, though the object may be empty.
    EXPECT_EQ(full.changes[1].sequence, std::nullopt);
    EXPECT_TRUE(full.changes[1].payload.empty());
}

TEST(SyncWireDecoding, PresenceAndTypeRulesNameTheKeyAtFault) {
    using C = JSONDecodingError::Case;
    // One faulty text: a label for the failure message, the decoding call, and the exact error
    // with its case and path.
    struct Case {
        const char* what;
        std::function<void()> decode;
        JSONDecodingError expected;
    };
    // Three cases are kept apart: keyNotFound for a required key that is missing, valueNotFound
    // for one holding null, and typeMismatch for a value of the wrong type, even under an optional
    // key. Nothing is coerced, so "3", true and 2.5 are not integers. 9223372036854775808 is 2^63,
    // one more than a signed 64-bit integer holds. Faults inside lists carry the index, as in
    // accepted[1].outbox_id, where the element at index 0 is valid.
    const Case cases[] = {
        {"push response without server_time",
         [] { decodeJSONText<SyncV1PushResponse>(R"({"protocol_version":1,"accepted":[],"rejected":[]})"); },
         {C::keyNotFound, "server_time"}},
        {"pull response without changes",
         [] { decodeJSONText<SyncV1PullResponse>(R"({"protocol_version":1,"server_time":"t"})"); },
         {C::keyNotFound, "changes"}},
        {"required key holding null",
         [] { decodeJSONText<SyncV1PullResponse>(R"({"protocol_version":1,"server_time":null,"changes":[]})"); },
         {C::valueNotFound, "server_time"}},
        {"text field holding a number",
         [] { decodeJSONText<SyncV1Accepted>(R"({"outbox_id":7})"); },
         {C::typeMismatch, "outbox_id"}},
        {"optional text of the wrong type",
         [] { decodeJSONText<SyncV1Accepted>(R"({"outbox_id":"o","remote_updated_at":1})"); },
         {C::typeMismatch, "remote_updated_at"}},
        {"fractional integer",
         [] { decodeJSONText<SyncV1Accepted>(R"({"outbox_id":"o","remote_revision":2.5})"); },
         {C::typeMismatch, "remote_revision"}},
        {"boolean integer",
         [] { decodeJSONText<SyncV1Conflict>(R"({"entity_type":"t","entity_id":"i","last_sequence":true})"); },
         {C::typeMismatch, "last_sequence"}},
        {"integer as text",
         [] { decodeJSONText<SyncV1Conflict>(R"({"entity_type":"t","entity_id":"i","base_server_seq":"3"})"); },
         {C::typeMismatch, "base_server_seq"}},
        {"integer beyond 64 bits",
         [] { decodeJSONText<SyncV1Change>(
                  R"({"entity_type":"t","entity_id":"i","operation":"o","payload":{},"sequence":9223372036854775808})"); },
         {C::typeMismatch, "sequence"}},
        {"payload that is not an object",
         [] { decodeJSONText<SyncV1Change>(R"({"entity_type":"t","entity_id":"i","operation":"o","payload":[1]})"); },
         {C::typeMismatch, "payload"}},
        {"server copy that is not an object",
         [] { decodeJSONText<SyncV1Rejected>(R"({"outbox_id":"o","code":"c","message":"m","server_copy":"x"})"); },
         {C::typeMismatch, "server_copy"}},
        {"nested element of a list",
         [] { decodeJSONText<SyncV1PushResponse>(
                  R"({"protocol_version":1,"accepted":[{"outbox_id":"a"},{"remote_revision":1}],"rejected":[],"server_time":"t"})"); },
         {C::keyNotFound, "accepted[1].outbox_id"}},
        {"change inside a page",
         [] { decodeJSONText<SyncV1PullResponse>(
                  R"({"protocol_version":1,"server_time":"t","changes":[{"entity_type":"t","entity_id":"i","operation":"o"}]})"); },
         {C::keyNotFound, "changes[0].payload"}},
        {"list that is an object",
         [] { decodeJSONText<SyncV1PushBatch>(R"({"protocol_version":1,"generated_at":"g","item_count":0,"items":{}})"); },
         {C::typeMismatch, "items"}},
        {"document that is not an object",
         [] { decodeJSONText<SyncV1PullResponse>("[]"); },
         {C::typeMismatch, ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodingError(c.decode), c.expected) << c.what;
    }
    // Text cut off in the middle fails in the parser, before any key is looked up. Only the case
    // is compared here, not the payload.
    EXPECT_EQ(decodingError([] { decodeJSONText<SyncV1PullResponse>("{\"protocol_version\":"); }).errorCase(),
              C::dataCorrupted);
}

TEST(SyncWireDecoding, IntegersAcceptWholeNumbersOfAnyJSONSpelling) {
    // 7.0 is a float in the text, but its value is whole, so it is accepted as 7, whereas 2.5 in
    // the table above is refused.
    auto change = decodeJSONText<SyncV1Change>(
        R"({"entity_type":"t","entity_id":"i","operation":"o","payload":{},"sequence":7.0})");
    EXPECT_EQ(change.sequence, 7);
    // Wire integers may be negative, unlike those from JSONValue::intValue, which gives no value
    // for -3.
    auto negative = decodeJSONText<SyncV1Conflict>(R"({"entity_type":"t","entity_id":"i","last_sequence":-3})");
    EXPECT_EQ(negative.lastSequence, -3);
    // 9223372036854775807 is 2^63 - 1. A double would round it up to 2^63, so the integer must be
    // read without passing through one.
    auto largest = decodeJSONText<SyncV1Conflict>(
        R"({"entity_type":"t","entity_id":"i","last_sequence":9223372036854775807})");
    EXPECT_EQ(largest.lastSequence, 9223372036854775807LL);
}

TEST(SyncWireEncoding, OptionalFieldsAreLeftOutNeverWrittenAsNull) {
    // A reader would take null and a missing key alike for these fields, but the written text is
    // fixed to the shorter form. Each optional is dropped on its own: the second case leaves out
    // the revision and keeps the time.
    EXPECT_EQ(encodeJSONText(SyncV1Accepted{"out_a", std::nullopt, std::nullopt}), R"({"outbox_id":"out_a"})");
    EXPECT_EQ(encodeJSONText(SyncV1Accepted{"out_a", std::nullopt, "2026-03-01T08:15:00Z"}),
              R"({"outbox_id":"out_a","remote_updated_at":"2026-03-01T08:15:00Z"})");
    EXPECT_EQ(encodeJSONText(SyncV1Rejected{"o", "c", "m", std::nullopt, std::nullopt}),
              R"({"code":"c","message":"m","outbox_id":"o"})");
    // The payload is not optional, so an empty one is still written as {}, while the missing
    // sequence disappears.
    EXPECT_EQ(encodeJSONText(SyncV1Change{"task", "tsk_1", "delete", {}, std::nullopt}),
              R"({"entity_id":"tsk_1","entity_type":"task","operation":"delete","payload":{}})");
    // Only the server time is set, so this also fixes the defaults: protocol version 1, an empty
    // list of changes that is still written, and no workspace or cursor.
    SyncV1PullResponse page;
    page.serverTime = "t";
    EXPECT_EQ(encodeJSONText(page), R"({"changes":[],"protocol_version":1,"server_time":"t"})");
    // The same holds for a push response: both lists are written though empty, and conflicts and
    // cursor are left out.
    SyncV1PushResponse response;
    response.serverTime = "t";
    EXPECT_EQ(encodeJSONText(response), R"({"accepted":[],"protocol_version":1,"rejected":[],"server_time":"t"})");
}

TEST(SyncWireEncoding, PushBatchCarriesVersionCountAndItemsUnderTheirWireKeys) {
    // By position: outbox id, workspace, entity type, entity id, operation, creation time,
    // payload. The null under due_at belongs to the payload's data and must be written, unlike an
    // unset optional field of a record.
    SyncV1PushItem item{"out_1", "ws", "task", "tsk_1", "update", "2026-03-01T08:15:00Z",
                        {{"id", JSONValue::string("tsk_1")}, {"revision", JSONValue::number(2)},
                         {"due_at", JSONValue::null()}}};
    // withItems takes the generation time and the items, and fills in the version and the count
    // itself. The same item given twice counts as 2, so repeated items are not merged.
    auto batch = SyncV1PushBatch::withItems("2026-03-01T08:16:00Z", {item, item});
    EXPECT_EQ(batch.itemCount, 2);
    EXPECT_EQ(batch.protocolVersion, 1);
    // Keys appear in sorted order, not in the order of the fields, and the revision, held as a
    // double, is written as 2.
    std::string itemText =
        R"({"created_at":"2026-03-01T08:15:00Z","entity_id":"tsk_1","entity_type":"task","operation":"update",)"
        R"("outbox_id":"out_1","payload":{"due_at":null,"id":"tsk_1","revision":2},"workspace_id":"ws"})";
    EXPECT_EQ(encodeJSONText(batch), R"({"generated_at":"2026-03-01T08:16:00Z","item_count":2,"items":[)" +
                                         itemText + "," + itemText + R"(],"protocol_version":1})");
    EXPECT_EQ(decodeJSONText<SyncV1PushBatch>(encodeJSONText(batch)), batch);
}

TEST(SyncWireEncoding, EveryRecordSurvivesEncodingAndDecoding) {
    // objectValue points into the temporary that parse returns. The dereference copies the map
    // within this statement, while the temporary still lives; keeping the pointer instead would
    // leave it dangling.
    JSONValue::Object nested = *JSONValue::parse(
        R"({"body":"a/b","list":[1,2.5,{"deep":[true,null,"x"]}],"empty":{},"flag":false})").objectValue();
    SyncV1Rejected rejected{"out_r", "stale_base", "old", nested, 17};
    // Every optional field is filled at least once and left empty in out_b, so both forms go
    // through the round trip. The cursor comes before the server time here, while in the pull page
    // below the server time comes second; both are texts, so swapping them would still compile.
    SyncV1PushResponse response{1,
                                {{"out_a", 3, "2026-03-01T08:15:00Z"}, {"out_b", std::nullopt, std::nullopt}},
                                {rejected},
                                std::vector<SyncV1Conflict>{{"task", "tsk_1", 2, 3}},
                                "cursor-1",
                                "2026-03-01T08:15:02Z"};
    EXPECT_EQ(decodeJSONText<SyncV1PushResponse>(encodeJSONText(response)), response);

    SyncV1PullResponse page{1, "2026-03-01T08:15:02Z", "ws", "cursor-2",
                            {{"note", "nte_1", "upsert", nested, 5}, {"task", "tsk_1", "delete", {}, std::nullopt}}};
    // The page pairs a change that has a payload and a sequence with one that has neither, so an
    // empty object and an unset number must both come back as they were.
    EXPECT_EQ(decodeJSONText<SyncV1PullResponse>(encodeJSONText(page)), page);
}

TEST(SyncWireEncoding, NestedPayloadsAreWrittenBackUnchanged) {
    // The result is compared with this very text, so it must already be in the form the encoder
    // writes: sorted keys at every level, no spaces, and the slash as \/.
    const char* text =
        R"({"entity_id":"nte_1","entity_type":"note","operation":"upsert","payload":{"a":{"b":[1,[2,{"c":"d\/e"}],)"
        R"(null,true]},"id":"nte_1","n":-0.5},"sequence":3})";
    auto change = decodeJSONText<SyncV1Change>(text);
    const JSONValue& inner = change.payload.at("a");
    // ASSERT is used for both pointers because the lines after them dereference the results, and a
    // null would crash the test program instead of failing one test.
    ASSERT_NE(inner.objectValue(), nullptr);
    ASSERT_NE(inner.objectValue()->at("b").arrayValue(), nullptr);
    // Follows a.b[1][1]: element 1 of b is [2,{"c":"d/e"}], and element 1 of that is the object.
    // In memory the slash is plain; the escape returns only on encoding.
    EXPECT_EQ(inner.objectValue()->at("b").arrayValue()->at(1).arrayValue()->at(1),
              JSONValue::object({{"c", JSONValue::string("d/e")}}));
    EXPECT_EQ(encodeJSONText(change), text);
}

}  // namespace
