// The agent draft records: which JSON documents read as which record or fail
// at which key, what writing leaves out, round trips and equality; and the
// agent client keeping what it was made with.
#include "app/sources/agent/AgentDraftRecords.h"
#include "app/sources/agent/AgentV1Client.h"

#include <gtest/gtest.h>

#include <variant>

namespace corvelane {
namespace {

// Holds either the record a document should read as or the error it should fail with, so one table
// can mix both kinds of case.
template <typename Record>
using Outcome = std::variant<Record, JSONDecodingError>;

template <typename Record>
struct ReadCase {
    // A borrowed pointer: text built at run time has to outlive the table that refers to it.
    const char* document;
    Outcome<Record> expected;
};

template <typename Record>
void expectReads(const std::vector<ReadCase<Record>>& cases) {
    // The ASSERT checks return from this function, so a case that gives the wrong kind of outcome
    // also ends the rest of its table. The trace names the document that was being read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        try {
            // Decoding either returns a record or throws; a different exception type is not caught
            // here and fails the whole test.
            Record record = decodeAgentRecord<Record>(c.document);
            ASSERT_TRUE(std::holds_alternative<Record>(c.expected)) << "read, expected a failure";
            EXPECT_EQ(record, std::get<Record>(c.expected));
        } catch (const JSONDecodingError& error) {
            ASSERT_TRUE(std::holds_alternative<JSONDecodingError>(c.expected)) << error.describe();
            const auto& expected = std::get<JSONDecodingError>(c.expected);
            // The parser's own message is not ours to pin down.
            if (expected.errorCase() == JSONDecodingError::Case::dataCorrupted) {
                // Only the kind of error is compared for malformed JSON. For the other kinds the
                // full description must match, which includes the key path.
                EXPECT_EQ(error.errorCase(), expected.errorCase()) << error.describe();
            } else {
                EXPECT_EQ(error.describe(), expected.describe());
            }
        }
    }
}

using E = JSONDecodingError;

// Sets the one required field and leaves the optionals empty, so a test can fill in just the field
// it is about.
AgentDraftPatch patchWithOp(const char* op) {
    AgentDraftPatch patch;
    patch.op = op;
    return patch;
}

TEST(AgentDraftRecords, DraftTasksReadByTheirPresenceRules) {
    // The title must be present and a string, and missing, null and wrong type are three different
    // errors. For the optional fields null reads like absence, but a wrong type still fails: 1 and
    // "true" are not booleans. Unknown keys such as x are skipped. A top-level array fails with an
    // empty path, since no key has been entered yet.
    expectReads<AgentDraftTask>({
        {R"({"title":"Buy milk"})", AgentDraftTask{"Buy milk", {}, {}, {}, {}}},
        {R"({"title":"t","confidence":"high","selected":false,"reason":"r","listName":"Inbox","x":[1]})",
         AgentDraftTask{"t", "high", false, "r", "Inbox"}},
        {R"({"title":"t","confidence":null,"selected":null,"reason":null,"listName":null})",
         AgentDraftTask{"t", {}, {}, {}, {}}},
        {R"({})", E::keyNotFound("title")},
        {R"({"title":null})", E::valueNotFound("title")},
        {R"({"title":1})", E::typeMismatch("title")},
        {R"({"title":"t","selected":1})", E::typeMismatch("selected")},
        {R"({"title":"t","selected":"true"})", E::typeMismatch("selected")},
        {R"({"title":"t","confidence":0.9})", E::typeMismatch("confidence")},
        {R"(["title"])", E::typeMismatch("")},
    });
}

// Keys are deliberately not in the record's field order, and createdAt is plain text: "yesterday"
// is kept as it stands and not read as a date.
constexpr const char* fullDraft =
    R"({"id":"d1","title":"Plan","summary":"s","sourceText":"src","createdAt":"yesterday",)"
    R"("tasks":[{"title":"a"},{"title":"b","selected":true}],"bodyMarkdown":"# Plan"})";

TEST(AgentDraftRecords, NoteDraftsFailAsAWholeOnAnyTask) {
    // Positional initialisation follows the field order of the record, so adding or moving a field
    // there changes what these values mean.
    AgentNoteDraft full{"d1", "Plan", "s", "src", {{"a", {}, {}, {}, {}}, {"b", {}, true, {}, {}}}, "yesterday",
                        "# Plan"};
    AgentNoteDraft bare{"d1", "Plan", "s", "src", {}, "2026", {}};
    // The tasks array is required even when it has nothing in it: [] reads as no tasks, while a
    // missing key and null fail differently. One bad element fails the whole draft, with a path
    // that counts from zero, so the second task lacking a title is tasks[1].title.
    expectReads<AgentNoteDraft>({
        {fullDraft, full},
        {R"({"id":"d1","title":"Plan","summary":"s","sourceText":"src","tasks":[],"createdAt":"2026"})", bare},
        {R"({"id":"d1","title":"Plan","sourceText":"src","tasks":[],"createdAt":"2026"})", E::keyNotFound("summary")},
        {R"({"id":"d1","title":"Plan","summary":"s","sourceText":"src","createdAt":"2026"})", E::keyNotFound("tasks")},
        {R"({"id":"d1","title":"Plan","summary":"s","sourceText":"src","tasks":null,"createdAt":"2026"})",
         E::valueNotFound("tasks")},
        {R"({"id":"d1","title":"Plan","summary":"s","sourceText":"src","tasks":{},"createdAt":"2026"})",
         E::typeMismatch("tasks")},
        {R"({"id":"d1","title":"Plan","summary":"s","sourceText":"src","tasks":[{"title":"a"},{"reason":"r"}],"createdAt":"2026"})",
         E::keyNotFound("tasks[1].title")},
        {R"({"id":"d1","title":"Plan","summary":"s","sourceText":"src","tasks":["a"],"createdAt":"2026"})",
         E::typeMismatch("tasks[0]")},
        {R"({"id":"d1","title":"Plan","summary":"s","sourceText":"src","tasks":[],"createdAt":1})",
         E::typeMismatch("createdAt")},
        {R"({"id":"d1","title":"Plan","summary":"s","sourceText":"src","tasks":[],"createdAt":"c","bodyMarkdown":false})",
         E::typeMismatch("bodyMarkdown")},
        {R"({"id":"d1","title":"Plan")", E::dataCorrupted("")},
    });
    // Extra keys are ignored, but one nested beyond the program's bound is
    // refused before it is built, naming where.
    const std::string deep = R"({"id":"d1","title":"Plan","summary":"s","sourceText":"src","tasks":[],)"
                             R"("createdAt":"c","extra":)" +
                             std::string(300, '[') + std::string(300, ']') + "}";
    std::string path = "extra";
    // The outer object is level 1 and the array under extra is level 2, so each "[0]" names one
    // level more. Levels 3 to 257 add 255 of them, which puts the refusal at level 257; the 300
    // brackets reach level 301, well past it.
    for (int level = 3; level <= 257; ++level) path += "[0]";
    // deep stays alive through this call, as the case keeps only the pointer from c_str.
    expectReads<AgentNoteDraft>({{deep.c_str(), E::nestingTooDeep(path)}});
}

TEST(AgentDraftRecords, DraftPatchIndexIsAnIntegerInTheSigned64BitRange) {
    // An empty optional gives the same patch as a null or absent taskIndex.
    auto withIndex = [](std::optional<std::int64_t> index) {
        AgentDraftPatch patch = patchWithOp("set");
        patch.taskIndex = index;
        return patch;
    };
    AgentDraftPatch full{"rename", "d1", "title", "New", 3, "t", "l1", "Inbox", true, "m1"};
    // A number counts by its value and not its spelling, so 2.0 reads as 2 while 2.5 fails. Both
    // ends of the 64-bit range are accepted; 9223372036854775808, one past the top, and 1e19 are
    // refused instead of wrapped or clamped. Negative values pass, so range checks against a task
    // list are left to whoever uses the index. Booleans and numbers do not convert into each
    // other.
    expectReads<AgentDraftPatch>({
        {R"({"op":"rename","draftId":"d1","field":"title","replacement":"New","taskIndex":3,"taskTitle":"t",)"
         R"("targetListId":"l1","targetListName":"Inbox","selected":true,"materialId":"m1"})",
         full},
        {R"({"op":"set","taskIndex":null})", withIndex({})},
        {R"({"op":"set","taskIndex":2.0})", withIndex(2)},
        {R"({"op":"set","taskIndex":-9223372036854775808})", withIndex(INT64_MIN)},
        {R"({"op":"set","taskIndex":9223372036854775807})", withIndex(INT64_MAX)},
        {R"({"op":"set","taskIndex":2.5})", E::typeMismatch("taskIndex")},
        {R"({"op":"set","taskIndex":1e19})", E::typeMismatch("taskIndex")},
        {R"({"op":"set","taskIndex":9223372036854775808})", E::typeMismatch("taskIndex")},
        {R"({"op":"set","taskIndex":"2"})", E::typeMismatch("taskIndex")},
        {R"({"op":"set","taskIndex":true})", E::typeMismatch("taskIndex")},
        {R"({"op":"set","selected":1})", E::typeMismatch("selected")},
        {R"({"op":"set","selected":0})", E::typeMismatch("selected")},
        {R"({"taskIndex":1})", E::keyNotFound("op")},
    });
}

TEST(AgentDraftRecords, TaskPatchStatusIsOneOfTheTaskStatuses) {
    // The status is matched exactly, so "Completed" with a capital fails just like the unknown
    // "done". Both are type mismatches at the key; neither falls back to a default status.
    expectReads<AgentTaskPatch>({
        {R"({"op":"close","taskId":"tsk_1","status":"completed"})",
         AgentTaskPatch{"close", "tsk_1", TaskStatus::completed, {}}},
        {R"({"op":"reopen","taskId":"tsk_1","status":"open","taskTitle":"Again"})",
         AgentTaskPatch{"reopen", "tsk_1", TaskStatus::open, "Again"}},
        {R"({"op":"close","taskId":"tsk_1","status":"done"})", E::typeMismatch("status")},
        {R"({"op":"close","taskId":"tsk_1","status":"Completed"})", E::typeMismatch("status")},
        {R"({"op":"close","taskId":"tsk_1"})", E::keyNotFound("status")},
        {R"({"op":"close","status":"open"})", E::keyNotFound("taskId")},
    });
}

// The written text is compared exactly, which pins key order and spacing as well as content.
// Reading starts from the expected text, so a fault in writing does not hide one in reading.
template <typename Record>
void expectRoundTrip(const Record& record, const std::string& written) {
    EXPECT_EQ(encodeAgentRecord(record), written);
    EXPECT_EQ(decodeAgentRecord<Record>(written), record);
}

TEST(AgentDraftRecords, WritingLeavesEmptyOptionalsOutAndReadsBack) {
    expectRoundTrip(AgentDraftTask{"only", {}, {}, {}, {}}, R"({"title":"only"})");
    expectRoundTrip(AgentDraftTask{"t", "low", false, "why", "Inbox"},
                    R"({"title":"t","confidence":"low","selected":false,"reason":"why","listName":"Inbox"})");
    // Leaving out applies to unset optionals alone: empty strings and an empty task list belong to
    // required fields and are written, otherwise reading back would fail for a missing key.
    expectRoundTrip(AgentNoteDraft{"d", "T", "", "", {}, "c", {}},
                    R"({"id":"d","title":"T","summary":"","sourceText":"","tasks":[],"createdAt":"c"})");
    // The slash in a/b is written escaped, as \/, and reads back as a plain slash.
    expectRoundTrip(
        AgentNoteDraft{"d", "T", "s", "a/b", {{"x", {}, true, {}, {}}}, "c", "- [ ] x"},
        R"({"id":"d","title":"T","summary":"s","sourceText":"a\/b","tasks":[{"title":"x","selected":true}],"createdAt":"c","bodyMarkdown":"- [ ] x"})");
    expectRoundTrip(patchWithOp("op"), R"({"op":"op"})");
    AgentDraftPatch patch = patchWithOp("move");
    // Values that might be mistaken for unset, -1 and false, are set and must be written.
    patch.taskIndex = -1;
    patch.selected = false;
    expectRoundTrip(patch, R"({"op":"move","taskIndex":-1,"selected":false})");
    expectRoundTrip(AgentTaskPatch{"close", "tsk_1", TaskStatus::completed, {}},
                    R"({"op":"close","taskId":"tsk_1","status":"completed"})");
}

TEST(AgentDraftRecords, EqualityComparesEveryFieldAndTheTaskOrder) {
    // Unset, false and true are three distinct states, and an empty confidence text is not the
    // same as none. Treating them alike would lose whether the agent said anything about the
    // field.
    AgentDraftTask unset{"t", {}, {}, {}, {}};
    AgentDraftTask unselected{"t", {}, false, {}, {}};
    EXPECT_NE(unset, unselected);
    EXPECT_NE(unselected, (AgentDraftTask{"t", {}, true, {}, {}}));
    EXPECT_NE((AgentDraftTask{"t", "", {}, {}, {}}), unset);

    AgentNoteDraft first{"d", "T", "s", "x", {{"a", {}, {}, {}, {}}, {"b", {}, {}, {}, {}}}, "c", {}};
    AgentNoteDraft swapped = first;
    // Same tasks in another order make a different draft; order matters because patches address a
    // task by its index.
    std::swap(swapped.tasks[0], swapped.tasks[1]);
    EXPECT_NE(first, swapped);
    AgentNoteDraft shorter = first;
    shorter.tasks.pop_back();
    EXPECT_NE(first, shorter);
    EXPECT_EQ(first, AgentNoteDraft(first));

    AgentDraftPatch zero = patchWithOp("p");
    // Index 0 is a real value and must not compare equal to having no index.
    zero.taskIndex = 0;
    EXPECT_NE(zero, patchWithOp("p"));
    EXPECT_NE((AgentTaskPatch{"p", "t", TaskStatus::open, {}}), (AgentTaskPatch{"p", "t", TaskStatus::completed, {}}));
}

// Stands in for the network and counts requests, so a test can show that none were made. The empty
// response is there to satisfy the interface.
class NoNetworkSession final : public platform::SyncURLSession {
public:
    platform::HTTPResponse data(const platform::HTTPRequest&) override {
        ++calls;
        return {};
    }
    int calls = 0;
};

TEST(AgentDraftRecords, TheAgentClientKeepsWhatItWasMadeWith) {
    auto session = std::make_shared<NoNetworkSession>();
    auto client = std::make_shared<AgentV1Client>("https://agent.example/v1/", "tok", session);
    EXPECT_EQ(client->baseURL(), "https://agent.example/v1/");
    EXPECT_EQ(client->token(), "tok");
    EXPECT_EQ(&client->session(), session.get());
    // One reference is held by the test and one by the client, so the client shares ownership of
    // the session. After the reset the count is back to 1, which shows that the client released
    // its share.
    EXPECT_EQ(session.use_count(), 2);
    client.reset();
    EXPECT_EQ(session.use_count(), 1);
    // Making the client, reading its fields and destroying it send no request.
    EXPECT_EQ(session->calls, 0);
    // A null session is refused at construction, which is why session() can return a reference.
    EXPECT_THROW(AgentV1Client("u", "t", nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace corvelane
