// The read tools over a store of tasks, events, notes, tags and smart lists:
// the summaries, queries, limits and single-item lookups.
#include "GatewayFixture.h"

#include "core/services/SmartListWrites.h"

namespace corvelane::test {
namespace {

using Case = LocalToolGatewayError::Case;

// Seeds a store through the writer and the fixture helpers, then calls read tools by name and
// checks the JSON documents they answer with. Data runs one way: records go in with a clock the
// tests set, and come out through runRead as summaries, totals and flags. The clock must be set
// before a record is written wherever a test relies on order. Failures are compared by their error
// case alone, through gatewayError.
class GatewayReadsTest : public GatewayTest {
protected:
    // The workspace is fixed to kWorkspace, so records written under another workspace must not
    // show up here. Without a payload the tool gets an empty object, which is how the default
    // limit and the empty query are reached.
    GatewayDocument read(const std::string& tool, const GatewayPayload& payload = GatewayPayload::object(),
                         bool bodiesReadable = true) {
        return gateway.runRead(tool, payload, kWorkspace, bodiesReadable);
    }
    // Keeps the order of the answer, so comparing with a vector checks the order as well as the
    // members.
    static std::vector<std::string> ids(const GatewayDocument& list) {
        std::vector<std::string> out;
        for (const auto& entry : list) out.push_back(entry["id"].get<std::string>());
        return out;
    }
    // Creation times one second apart, so the store's order is creation order.
    TaskRecord taskAt(int second, const std::string& title, const std::string& source = "local") {
        char now[32];
        // Splits the count into minutes and seconds: 65 becomes 08:01:05. The hour is fixed, so
        // second must stay below 3600.
        std::snprintf(now, sizeof now, "2025-03-04T08:%02d:%02dZ", second / 60, second % 60);
        // Has to come before localTask, or the task would be stamped with the previous time.
        clock->set(now);
        return localTask(title, source);
    }
};

TEST_F(GatewayReadsTest, TaskSummaryHasItsEightKeys) {
    TaskRecord task = localTask("Pay rent");
    TaskFields fields = task.fields();
    fields.scheduledAt = "2025-03-05";
    fields.dueAt = "2025-03-06T10:00:00";
    // The update passes the revision just read, and the result replaces task so that later steps
    // work on the current record.
    task = writer.updateTask(task.id, kWorkspace, fields, task.revision, {"local"});
    task = writer.setTaskCompleted(task.id, kWorkspace, true);
    const GatewayDocument summary = LocalToolGateway::taskSummary(task);
    // Comparing the dumped text makes key order and explicit nulls part of the check. The due time
    // comes out as end_at, while the unset start stays as a null key instead of being left out.
    EXPECT_EQ(summary.dump(), GatewayDocument({{"id", task.id},
                                               {"title", "Pay rent"},
                                               {"status", "completed"},
                                               {"source", "local"},
                                               {"read_only", false},
                                               {"start_at", nullptr},
                                               {"scheduled_at", "2025-03-05"},
                                               {"end_at", "2025-03-06T10:00:00"}})
                                  .dump());
    struct Row {
        const char* source;
        bool readOnly;
    };
    // Four sources are writable; the two calendars, the reminders and an empty source are
    // read-only.
    for (const Row row : {Row{"local", false}, Row{"obsidian-thino", false}, Row{"task-context", false},
                          Row{"local-event", false}, Row{"apple-calendar", true}, Row{"md-calendar", true},
                          Row{"apple-reminders", true}, Row{"", true}}) {
        // Changes only the record in memory. The summary is made from the record it is given, so
        // no stored task is needed for each source.
        task.source = row.source;
        EXPECT_EQ(LocalToolGateway::taskSummary(task)["read_only"], row.readOnly) << row.source;
    }
}

TEST_F(GatewayReadsTest, TaskQueryLimitsCountsAndMatchesAnyCase) {
    // Five more tasks than the default limit of 20, so an answer without a usable limit is cut.
    for (int i = 0; i < 25; ++i) taskAt(i, "Task " + std::to_string(i));
    struct Row {
        GatewayPayload payload;
        std::size_t listed;
        bool truncated;
    };
    // Numbers below 1 are raised to 1, and 3.0 counts as the whole number 3. Text, a fraction and
    // a boolean are ignored in favour of 20 and raise no error. With 25 tasks, 500 only shows that
    // no cap below 25 applies.
    const std::vector<Row> table = {
        {GatewayPayload::object(), 20, true}, {{{"limit", 0}}, 1, true},     {{{"limit", -5}}, 1, true},
        {{{"limit", 500}}, 25, false},        {{{"limit", 25}}, 25, false}, {{{"limit", "3"}}, 20, true},
        {{{"limit", 2.5}}, 20, true},         {{{"limit", 3.0}}, 3, true},  {{{"limit", true}}, 20, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.payload.dump());
        const auto answer = read("task.query", row.payload);
        EXPECT_EQ(answer["tasks"].size(), row.listed);
        // The total counts the matches before the limit, so it stays 25 even when one task is
        // listed.
        EXPECT_EQ(answer["total"], 25);
        EXPECT_EQ(answer["truncated"], row.truncated);
    }
    EXPECT_EQ(ids(read("task.query")["tasks"]).front(), text("select id from tasks where title='Task 0';"));

    // The outer spaces must be trimmed and the case ignored, since no title contains the text as
    // typed. Eleven matches fit within 20, hence no truncation.
    const auto matched = read("task.query", {{"query", "  tASK 1"}});
    EXPECT_EQ(matched["total"], 11);  // Task 1, 10...19
    EXPECT_EQ(matched["truncated"], false);
    // Zero before the title exists shows that the later hit comes from the new task.
    EXPECT_EQ(read("task.query", {{"query", "ÄRGER"}})["total"], 0);
    taskAt(30, "Großer Ärger");
    // Query and title differ in the case of Ä, so folding ASCII letters alone would miss this
    // task.
    EXPECT_EQ(read("task.query", {{"query", "ÄRGER"}})["total"], 1);
}

TEST_F(GatewayReadsTest, ExactlyTheLimitIsNotTruncatedAndArchivedTasksAreLeftOut) {
    // One of the 21 tasks is archived next, which leaves exactly the default limit of 20. A
    // truncation test using "at least the limit" would fail here.
    for (int i = 0; i < 21; ++i) taskAt(i, "T" + std::to_string(i));
    const TaskRecord archived = writer.archiveTask(text("select id from tasks where title='T20';"), kWorkspace, 0);
    const auto answer = read("task.query");
    EXPECT_EQ(answer["total"], 20);
    EXPECT_EQ(answer["truncated"], false);
    const auto listed = ids(answer["tasks"]);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), archived.id), 0);
    // A lookup by id still finds it.
    EXPECT_EQ(read("task.get", {{"id", archived.id}})["task"]["id"], archived.id);
}

TEST_F(GatewayReadsTest, EventsAreListedByTaskQueryButNeverFoundByTaskGet) {
    // All three titles contain "meeting"; only the source separates the two events from the local
    // task.
    const TaskRecord meeting = taskAt(1, "Team meeting", "apple-calendar");
    const TaskRecord note = taskAt(2, "Meeting notes");
    const TaskRecord ics = taskAt(3, "Meeting ICS", "ics");
    EXPECT_EQ(read("task.query", {{"query", "meeting"}})["total"], 3);
    // The older calendar entry matches too, but task.get skips events when it searches by text.
    EXPECT_EQ(read("task.get", {{"query", "MEETING"}})["task"]["id"], note.id);
    EXPECT_EQ(read("event.get", {{"query", "MEETING"}})["event"]["id"], meeting.id);
    // The ics task counts as an event as well, and events come oldest first.
    EXPECT_EQ(ids(read("event.query")["events"]), (std::vector<std::string>{meeting.id, ics.id}));
    EXPECT_EQ(read("task.get")["task"]["id"], note.id) << "an empty query gives the first non-event task";
    EXPECT_EQ(read("task.get", {{"id", meeting.id}})["task"]["id"], meeting.id) << "by id, any source";
    // An id does not get round the source check in event.get, unlike task.get, which takes an
    // event by id.
    EXPECT_EQ(gatewayError([&] { read("event.get", {{"id", note.id}}); }), Case::notFound);
    EXPECT_EQ(gatewayError([&] { read("task.get", {{"query", "nothing like it"}}); }), Case::notFound);
    EXPECT_EQ(gatewayError([&] { read("task.get", {{"id", "tsk_missing"}}); }), Case::notFound);
    // "notes" does occur in a title, but in that of a task, so the event search comes up empty.
    EXPECT_EQ(gatewayError([&] { read("event.get", {{"query", "notes"}}); }), Case::notFound);
}

TEST_F(GatewayReadsTest, NotesGiveExcerptsInQueriesAndBodiesInGet) {
    std::string body;
    // Every tenth character takes three bytes in UTF-8, so 200 characters make 240 bytes and the
    // two ways of counting differ.
    for (int i = 0; i < 200; ++i) body += (i % 10 == 0) ? "字" : "a";
    clock->set("2025-03-04T08:00:00Z");
    const NoteRecord older = localNote("Older plan", "short body");
    clock->set("2025-03-04T09:00:00Z");
    const NoteRecord newer = localNote("Newer Plan", body);
    const auto listed = read("note.query", {{"query", "PLAN"}});
    // Notes come newest first, the reverse of tasks.
    EXPECT_EQ(ids(listed["notes"]), (std::vector<std::string>{newer.id, older.id}));
    const auto& first = listed["notes"][0];
    // substr counts bytes: the first 160 characters hold 16 wide ones with two extra bytes each,
    // which makes 192 bytes.
    EXPECT_EQ(first["excerpt"], body.substr(0, 160 + 16 * 2)) << "160 characters, not bytes";
    EXPECT_FALSE(first.contains("body_markdown"));
    EXPECT_EQ(first["revision"], 0);
    EXPECT_EQ(first["updated_at"], "2025-03-04T09:00:00Z");
    EXPECT_EQ(read("note.query", {{"query", "short"}})["total"], 0) << "bodies are not searched";

    // Without the body permission an excerpt is withheld.
    EXPECT_TRUE(read("note.query", GatewayPayload::object(), false)["notes"][0]["excerpt"].is_null());

    EXPECT_EQ(read("note.get")["notes"][0]["body_markdown"], body) << "no id, no query: the first note";
    const auto byTitle = read("note.get", {{"query", "older"}});
    // note.get answers with a list even for a single note. The size is asserted first because the
    // next lines index into it.
    ASSERT_EQ(byTitle["notes"].size(), 1u);
    EXPECT_EQ(byTitle["notes"][0]["body_markdown"], "short body");
    EXPECT_FALSE(byTitle["notes"][0].contains("excerpt"));
    // The count of keys catches any additional field that the checks by name would not notice.
    EXPECT_EQ(byTitle["notes"][0].size(), 6u);
    EXPECT_EQ(gatewayError([&] { read("note.get", {{"query", "absent"}}); }), Case::notFound);
    EXPECT_EQ(gatewayError([&] { read("note.get", {{"id", "nte_absent"}}); }), Case::notFound);
}

TEST_F(GatewayReadsTest, TagsAndSmartListsByName) {
    writer.createTag("Work", kWorkspace);
    const TagRecord home = writer.createTag("home", kWorkspace);
    writer.createTag("Homework", kWorkspace);
    // Matches inside a name too, so "Homework" is found along with "home", while "Work" is not.
    const auto tags = read("tag.query", {{"query", "HOME"}});
    EXPECT_EQ(tags["total"], 2);
    EXPECT_FALSE(tags.contains("truncated"));
    // The store's order by name (byte order: upper case first).
    EXPECT_EQ(tags["tags"][1].dump(), GatewayDocument({{"id", home.id}, {"name", "home"}}).dump());
    EXPECT_EQ(tags["tags"][0]["name"], "Homework");
    // The limit still cuts the list, although this answer has no flag to say so.
    EXPECT_EQ(read("tag.query", {{"limit", 1}})["tags"].size(), 1u);

    const auto inbox = createSmartList(writer, "Inbox", SmartListFilters{}, std::nullopt, SmartListOperator::and_,
                                       false, std::nullopt, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                       kWorkspace);
    const auto pinned = createSmartList(writer, "Pinned inbox", SmartListFilters{}, std::nullopt,
                                        SmartListOperator::and_, true, std::nullopt, 2, std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, kWorkspace);
    const auto gone = createSmartList(writer, "Old inbox", SmartListFilters{}, std::nullopt, SmartListOperator::and_,
                                      false, std::nullopt, 3, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                      kWorkspace);
    archiveSmartList(writer, gone.id, kWorkspace);
    const auto lists = read("list.query", {{"query", "inbox"}});
    // The archived list also has "inbox" in its name and would make this three.
    EXPECT_EQ(lists["total"], 2);
    // The list created with the flag set to true comes first, although it was created later and
    // carries 2 against 1.
    EXPECT_EQ(ids(lists["lists"]), (std::vector<std::string>{pinned.id, inbox.id}));
}

TEST_F(GatewayReadsTest, OtherNamesAndOtherWorkspacesFindNothing) {
    localTask("Mine");
    writer.createTask("Theirs", "ws_other", "local");
    // Counts one of the two stored tasks, because the other belongs to ws_other.
    EXPECT_EQ(read("task.query")["total"], 1);
    // A name that is no read tool is refused as an invalid payload, not as notFound. Tool names
    // are matched with their case, unlike query texts.
    EXPECT_EQ(gatewayError([&] { read("task.create"); }), Case::invalidPayload);
    EXPECT_EQ(gatewayError([&] { read("Task.query"); }), Case::invalidPayload);
}

}  // namespace
}  // namespace corvelane::test
