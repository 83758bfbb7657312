// Replies written straight from the records must be the bytes the value
// path gives: the rows built as JSON values, then written by replyJSON.
// Through bridge-replay (the program's channels and reply writer) over a
// file of awkward rows, each list reply is compared with the value path run
// over the same file; the object writer and the written reply script are
// checked on their own edge cases.
#include "BridgeFixture.h"
#include "app/bridge/BridgeErrorText.h"
#include "app/bridge/BridgeJSON.h"
#include "app/bridge/BridgeReply.h"
#include "app/bridge/DatabaseChannelTable.h"
#include "core/services/SmartListWrites.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/services/TaskQuadrants.h"
#include "core/store/StoreConnection.h"
#include "core/store/WriteGateway.h"
#include "platform/BundleInfo.h"
#include "platform/UserDefaults.h"
#include "support/FixedSeconds.h"
#include "support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace corvelane::test {
namespace {

using nlohmann::json;

// Texts that every escape and repair of the writer meets.
const std::vector<std::string> kAwkwardTexts = {
    "plain",
    "",
    "quote \" backslash \\ solidus / </script>",
    std::string("controls \x01\x1f\b\f\n\r\t and nul ") + std::string(1, '\0') + " end",
    "Grüße, 打印管线自检, emoji 👩‍👩‍👧 and e\xCC\x81",
    "line\u2028separator",
};

TaskRecord awkwardTask(const std::string& workspace, int i, const std::string& title) {
    TaskRecord task;
    task.id = "tsk_written_" + std::to_string(i);
    task.workspaceId = workspace;
    task.title = title;
    task.source = i % 2 ? "local" : "apple_reminders";
    task.sourceRef = i % 2 ? "Local" : "List / \"Home\"";
    task.createdAt = "2026-01-0" + std::to_string(1 + i % 9) + "T08:00:00Z";
    task.updatedAt = "unix:1767225600";
    task.revision = i == 0 ? std::numeric_limits<std::int64_t>::max() : -i;
    if (i % 2) task.description = title + "\n" + title;
    if (i % 3 == 0) task.dueAt = "2026-02-01T09:00:00Z";
    if (i % 3 == 1) task.completedAt = "2026-01-15T10:00:00Z", task.status = TaskStatus::completed;
    const double orders[] = {0.1, 1e21, -2.5, 9007199254740993.0, 3.0, 1e-7};
    if (i < 6) task.manualOrder = orders[i];
    if (i % 2 == 0) task.reminderEnabled = i == 2 ? std::numeric_limits<std::int64_t>::min() : 1;
    if (i % 2 == 0) task.reminderOffsetMinutes = -30;
    if (i == 4) task.reminderAnchor = "due";
    if (i == 5) task.priority = "high", task.location = "Ünterstraße 5", task.recurrence = "FREQ=DAILY";
    return task;
}

// A file of varied rows in the program's workspace: every text above in
// tasks, a task and a note whose stored text is not UTF-8, long and short
// note bodies with mentions, tags with and without colour, links, smart
// lists with members and exclusions, a quadrant and an entity tag.
void seedAwkwardRows(const std::string& path, const std::string& workspace) {
    auto store = std::make_shared<SQLiteTaskStore>(path);
    WriteGateway gateway(store, std::make_shared<SystemClock>(), standardNoteWriteHooks(*testEngine()));
    auto& db = StoreConnection::of(*store);
    const std::string now = "2026-01-01T00:00:00Z";
    std::vector<std::string> taskIds;
    store->transaction([&] {
        store->ensureWorkspace(workspace, now);
        for (std::size_t i = 0; i < kAwkwardTexts.size(); ++i) {
            TaskRecord task = awkwardTask(workspace, static_cast<int>(i), kAwkwardTexts[i]);
            store->insertTask(task);
            // The insert leaves the order to the order writes.
            if (task.manualOrder) {
                db.run("update tasks set manual_order = ? where id = ?;", {*task.manualOrder, task.id});
            }
            taskIds.push_back(task.id);
        }
        store->insertTask(awkwardTask(workspace, 7, "archived \x7f"));
        db.run("update tasks set deleted_at = ? where id = 'tsk_written_7';", {now});
        // Bytes that are no UTF-8 (a lone continuation byte, a cut sequence,
        // an encoded surrogate, an overlong slash) in stored texts.
        db.run("update tasks set title = cast(x'41ff42e282' as text), description = cast(x'eda080c0af' as text) "
               "where id = ?;",
               {taskIds[1]});
        std::string longBody = "# Long\n\nSee [it](pavrone://task/" + taskIds[0] + ") and corvelane/task/" +
                               taskIds[2] + ".\n";
        while (longBody.size() < 1500) longBody += "e\xCC\x81 👩‍👩‍👧 ";
        const std::vector<std::string> bodies = {longBody, "short \"body\" / \\", ""};
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            NoteRecord note;
            note.id = "nte_written_" + std::to_string(i);
            note.workspaceId = workspace;
            note.title = kAwkwardTexts[i + 2];
            note.bodyMarkdown = bodies[i];
            note.source = "local";
            note.createdAt = now;
            note.updatedAt = "2026-01-0" + std::to_string(i + 1) + "T00:00:00Z";
            if (i == 1) note.createdByType = "agent", note.createdVia = "gateway";
            store->insertNote(note);
        }
        db.run("update notes set deleted_at = ? where id = 'nte_written_2';", {now});
        db.run("update notes set body_markdown = cast(x'48c0ff49' as text) where id = 'nte_written_1';", {});
        db.run("insert into tags (id, workspace_id, name, color, created_at, updated_at, revision) "
               "values ('tag_w1', ?, 'Home \"/\"', '#ff0000', ?, ?, 3), ('tag_w2', ?, 'Ärger', null, ?, ?, 0);",
               {workspace, now, now, workspace, now, now});
        db.run("insert into entity_tags (id, workspace_id, entity_type, entity_id, tag_id, created_at, revision) "
               "values ('etg_w1', ?, 'task', ?, 'tag_w1', ?, 0);",
               {workspace, taskIds[0], now});
        db.run("insert into links (id, workspace_id, from_type, from_id, to_type, to_id, relation_type, created_at, "
               "revision) values ('lnk_w1', ?, 'note', 'nte_written_0', 'task', ?, 'related', ?, 9007199254740993), "
               "('lnk_w2', ?, 'task', ?, 'note', 'nte_written_0', 'context-note', ?, 0);",
               {workspace, taskIds[0], now, workspace, taskIds[3], now});
    });
    for (int i = 0; i < 2; ++i) {
        SmartListRecord list = createSmartList(gateway, kAwkwardTexts[2 + i], {}, std::nullopt,
                                               i ? SmartListOperator::or_ : SmartListOperator::and_, i == 0,
                                               std::nullopt, i + 0.5, std::nullopt, std::nullopt, std::nullopt,
                                               std::nullopt, workspace);
        store->transaction([&] {
            setSmartListMembership(*store, list.id, taskIds[0], false, 1.25, workspace, now);
            setSmartListMembership(*store, list.id, taskIds[2 + i], true, std::nullopt, workspace, now);
        });
    }
    setReactTaskQuadrant(*store, taskIds[4], "q2", 2.5, workspace, SystemClock());
}

// What the value path writes for each message: the channel's value built
// over the same file, then written by the reply writer.
std::string valuePathScript(const std::string& path, const std::string& workspace, const std::string& id,
                            const std::string& channel, const json& payload) {
    auto store = std::make_shared<SQLiteTaskStore>(path);
    WriteGateway gateway(store, std::make_shared<SystemClock>(), standardNoteWriteHooks(*testEngine()));
    const BundleInfo bundle = BundleInfo::main();
    UserDefaults defaults = UserDefaults::standard(bundle.identifierOrRelease(), fixedSeconds());
    BridgeStoreContext context{*store, gateway, workspace, defaults, bundle, *testEngine()};
    return replyScript(serializedReply(id, handleDatabaseChannel(context, channel, payload), std::nullopt));
}

TEST(WrittenReplies, ListsAndSnapshotAreTheValuePathsBytes) {
    PrivateFolders folders;
    const std::string path = folders.dir().file("written.sqlite3");
    ScopedEnvironment database("CORVELANE_NATIVE_DB_PATH", path);
    ReplayRun first = runBridgeReplay(message("0", "list_database_sync_cursors") + "\n", "", folders.dir());
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(first.lines.size(), 1u);
    const auto cursors = decodeReply(first.lines[0]);
    ASSERT_TRUE(cursors && cursors->result.is_array() && !cursors->result.empty()) << first.lines[0];
    const std::string workspace = cursors->result.at(0).at("workspace_id");
    seedAwkwardRows(path, workspace);

    const std::vector<std::pair<std::string, json>> reads = {
        {"list_database_tasks", json::object()},
        {"list_database_archived_tasks", json::object()},
        {"list_database_notes", json::object()},
        {"list_database_archived_notes", json::object()},
        {"list_database_tags", json::object()},
        {"list_database_links", json::object()},
        {"list_database_note_links", {{"input", {{"note_id", "nte_written_0"}}}}},
        {"list_database_backlinks", {{"input", {{"target_type", "task"}, {"target_id", "tsk_written_0"}}}}},
        {"list_database_smart_lists", json::object()},
        {"load_database_snapshot", json::object()},
    };
    std::string input;
    for (std::size_t i = 0; i < reads.size(); ++i) input += message(std::to_string(i), reads[i].first, reads[i].second) + "\n";
    ReplayRun run = runBridgeReplay(input, "", folders.dir());
    ASSERT_EQ(run.status, 0) << run.errors;
    // Database replies come back in the order of their messages.
    ASSERT_EQ(run.lines.size(), reads.size());
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const std::string expected = valuePathScript(path, workspace, std::to_string(i), reads[i].first, reads[i].second);
        EXPECT_EQ(run.lines[i], expected) << reads[i].first;
        // Not an empty answer that would match trivially.
        const auto reply = decodeReply(run.lines[i]);
        ASSERT_TRUE(reply) << run.lines[i];
        EXPECT_EQ(reply->error, std::nullopt) << reads[i].first;
        EXPECT_FALSE(reply->result.empty()) << reads[i].first;
    }
    // The fixture reaches what it is for: a repaired stored text, escapes,
    // a whole double beyond 2^53 and the snapshot's member lists.
    EXPECT_NE(run.lines[0].find("A\xEF\xBF\xBD" "B"), std::string::npos);
    EXPECT_NE(run.lines[0].find("\\u0001\\u001f\\b\\f\\n\\r\\t and nul \\u0000"), std::string::npos);
    EXPECT_NE(run.lines[0].find("\"manual_order\":1e+21"), std::string::npos);
    EXPECT_NE(run.lines[9].find("\"smart_list_exclusions\":[{"), std::string::npos);
    EXPECT_NE(run.lines[9].find("\"task_quadrants\":[{"), std::string::npos);
}

// The object writer on values the rows do not all reach, against
// replyJSON of the same object.
TEST(WrittenReplies, ObjectWriterWritesReplyJSONsBytes) {
    struct Case {
        const char* name;
        std::function<void(ReplyObjectWriter&)> write;
        json value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string longKey(60, 'z');
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"ill-formed text", [](ReplyObjectWriter& w) { w.add("a", std::string_view("x\xff\xc0\xafy\xe2\x82")); },
         {{"a", "x\xff\xc0\xafy\xe2\x82"}}},
        {"non-finite numbers", [&](ReplyObjectWriter& w) { w.add("a", nan).add("b", -infinity); },
         {{"a", nan}, {"b", -infinity}}},
        {"doubles", [](ReplyObjectWriter& w) { w.add("a", 2.0).add("b", -0.0).add("c", 0.1).add("d", 9007199254740992.0); },
         {{"a", 2.0}, {"b", -0.0}, {"c", 0.1}, {"d", 9007199254740992.0}}},
        {"integers and flags",
         [](ReplyObjectWriter& w) {
             w.add("a", std::numeric_limits<std::int64_t>::min()).add("b", true).add("c", false).null("d");
         },
         {{"a", std::numeric_limits<std::int64_t>::min()}, {"b", true}, {"c", false}, {"d", nullptr}}},
        {"text lists", [](ReplyObjectWriter& w) { w.add("a", std::vector<std::string>{}).add("b", std::vector<std::string>{"/", "\x01"}); },
         {{"a", json::array()}, {"b", {"/", "\x01"}}}},
        {"optionals",
         [](ReplyObjectWriter& w) {
             w.optional("a", std::optional<std::string>()).optional("b", std::optional<double>(1.5));
         },
         {{"a", nullptr}, {"b", 1.5}}},
        {"keys to quote and a long key",
         [&](ReplyObjectWriter& w) { w.add("a/\"\x01\xff", true).add(longKey.c_str(), false); },
         {{"a/\"\x01\xff", true}, {longKey, false}}},
        {"values and written members",
         [](ReplyObjectWriter& w) {
             w.add("a", json{{"z", 1}, {"b", {nullptr, "\xff"}}}).written("b", [](std::string& out) { out += "[]"; });
         },
         {{"a", {{"z", 1}, {"b", {nullptr, "\xff"}}}}, {"b", json::array()}}},
    };
    for (const auto& c : cases) {
        std::string out = "prefix";
        ReplyObjectWriter writer(out);
        c.write(writer);
        writer.finish();
        EXPECT_EQ(out, "prefix" + replyJSON(c.value)) << c.name;
    }
}

TEST(WrittenReplies, ObjectWriterRefusesKeysOutOfOrder) {
    // Byte order, as the value form sorts: "_" (0x5f) before the letters.
    struct Case {
        const char* first;
        const char* second;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"b", "a", true}, {"a", "a", true}, {"a_b", "a", true}, {"a_", "ab", false}, {"ab", "a_", true},
        {"due_at", "id", false}, {"source_ref", "source", true},
    };
    for (const auto& c : cases) {
        std::string out;
        ReplyObjectWriter writer(out);
        writer.add(c.first, true);
        if (c.refused) {
            EXPECT_THROW(writer.add(c.second, true), std::logic_error) << c.first << " then " << c.second;
        } else {
            EXPECT_NO_THROW(writer.add(c.second, true)) << c.first << " then " << c.second;
        }
    }
}

// A written reply is the script of the value path: an answer, a failure
// of the channel, and a channel the writer leaves to the value path.
TEST(WrittenReplies, ScriptIsTheValuePathsScript) {
    const std::string id = "id \"1\" \xff";
    const auto written = writtenReplyScript(id, [](std::string& out) {
        out += replyJSON(json::array({{{"a", 1}}}));
        return true;
    });
    EXPECT_EQ(written, replyScript(serializedReply(id, json::array({{{"a", 1}}}), std::nullopt)));

    const auto failed = writtenReplyScript(id, [](std::string& out) -> bool {
        out += "[{\"half";
        throw std::runtime_error("disk \"gone\"");
    });
    const auto failedValue = [&] {
        try {
            throw std::runtime_error("disk \"gone\"");
        } catch (...) {
            return replyScript(serializedReply(id, nullptr, bridgeErrorText(std::current_exception())));
        }
    }();
    EXPECT_EQ(failed, failedValue);

    EXPECT_EQ(writtenReplyScript(id, [](std::string&) { return false; }), std::nullopt);
}

}  // namespace
}  // namespace corvelane::test
