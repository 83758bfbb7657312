// The interface's import document: how loosely typed rows are read (with
// their fallbacks), which lists count, and the reply.
#include "LegacyStoreChecks.h"
#include "core/store/StoreConnection.h"

#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace corvelane {
namespace {

using test::TempDir;
using Json = nlohmann::json;

// Passed as the target of every commit() in this file. A row's own workspace_id does not compete
// with it: a tag that arrives with "ws_somewhere_else" is stored under "ws_1".
const std::string kWorkspace = "ws_1";

class LegacyImportDocumentTest : public ::testing::Test {
protected:
    // Runs before each test on a new fixture object, so every test begins with its own store file
    // and may count rows without filtering out those of other tests.
    void SetUp() override { store = std::make_unique<SQLiteTaskStore>(dir.file("store.db")); }

    // Returns ordered_json, which keeps keys in insertion order. The plain Json alias sorts them,
    // and the reply's key order could not be checked through it.
    nlohmann::ordered_json commit(const Json& rows) { return store->commitReactImportRows(rows, kWorkspace, std::make_shared<SystemClock>()); }
    // Reads the first column of the first row only. "NO ROW" and "NULL" keep a missing row apart
    // from a NULL value. In SQL one NULL operand makes a whole || chain NULL, so queries that
    // expect a NULL part wrap it in coalesce.
    std::string text(const std::string& sql, const SQLiteValues& values = {}) {
        auto statement = StoreConnection::of(*store).prepare(sql, values);
        if (!statement.step()) return "NO ROW";
        return statement.isNull(0) ? "NULL" : statement.text(0);
    }
    std::int64_t count(const std::string& sql) { return StoreConnection::of(*store).int64(sql); }

    // Leaves out status, source and revision so that tests see their fallbacks. The extra fields
    // are merged last and replace a default of the same name.
    static Json task(const std::string& id, Json extra = Json::object()) {
        Json row = {{"id", id}, {"title", "Task " + id}, {"created_at", "c"}, {"updated_at", "u"}};
        row.update(extra);
        return row;
    }

    // Declared before the store, so it is destroyed after it: the store goes first, while the
    // directory object still exists.
    TempDir dir;
    std::unique_ptr<SQLiteTaskStore> store;
};

// All three documents go to the same store, so the single workspace row at the end also shows that
// ensuring it again adds no second one.
TEST_F(LegacyImportDocumentTest, AnEmptyDocumentStillEnsuresTheWorkspaceAndAnswersZeros) {
    for (const Json& empty : {Json::object(), Json::array(), Json(nullptr)}) {
        auto reply = commit(empty);
        std::vector<std::string> keys;
        for (auto it = reply.begin(); it != reply.end(); ++it) {
            keys.push_back(it.key());
            EXPECT_EQ(it.value(), 0) << it.key();
        }
        // Vector equality compares position by position, so this fixes the order of the reply's
        // keys as well as their names.
        EXPECT_EQ(keys, (std::vector<std::string>{"tasks", "notes", "attachments", "links", "tags", "entity_tags",
                                                  "source_identity_map", "changed_tasks", "changed_notes",
                                                  "changed_attachments", "changed_links", "changed_tags",
                                                  "changed_entity_tags"}));
    }
    EXPECT_EQ(count("select count(*) from workspaces where id = 'ws_1';"), 1);
}

// "tsk_plain" lacks the optional fields, while "tsk_odd" holds them with unexpected types. The
// third row has a number as its id, which is not converted to "42": the row is stored under the
// empty id.
TEST_F(LegacyImportDocumentTest, TaskAndNoteFieldsTakeTheirFallbacks) {
    Json rows = {
        {"tasks",
         {task("tsk_plain"), task("tsk_odd", {{"status", 3}, {"source", nullptr}, {"description", ""},
                                              {"priority", 12}, {"due_at", false}, {"recurrence", {{"b", 1}, {"a", 2}}},
                                              {"external_id", 1.5}}),
          {{"id", 42}, {"title", "numeric id"}}}},
        {"notes", {{{"id", "nte_1"}, {"source", nullptr}, {"title", "N"}}}},
    };
    auto reply = commit(rows);
    EXPECT_EQ(reply["tasks"], 3);
    EXPECT_EQ(reply["notes"], 1);
    EXPECT_EQ(text("select status || '|' || source || '|' || source_ref from tasks where id='tsk_plain';"),
              "open|import|Import");
    // A status that is not text falls back to "open". A text that names no known status is treated
    // differently and fails the whole document, as AnUnknownStatusFailsTheWholeDocument shows.
    EXPECT_EQ(text("select status || '|' || source from tasks where id='tsk_odd';"), "open|import");
    // Scalars are turned into text (false becomes "0", 1.5 becomes "1.5") and an empty description
    // becomes NULL. The recurrence object is stored as JSON text with sorted keys, so {b, a} comes
    // back as {a, b}.
    EXPECT_EQ(text("select coalesce(description, 'NULL') || '|' || priority || '|' || due_at || '|' || recurrence || "
                   "'|' || external_id from tasks where id='tsk_odd';"),
              "NULL|12|0|{\"a\":2,\"b\":1}|1.5");
    EXPECT_EQ(text("select title from tasks where id='';"), "numeric id");
    // The missing body is stored as empty text, not NULL; a NULL there would turn the whole
    // concatenation into NULL.
    EXPECT_EQ(text("select source || '|' || body_markdown || '|' || created_via from notes;"),
              "import||electron-migration");
}

// Numbers are cut toward zero, so -7.9 gives -7 and not -8. Text must be a whole decimal number
// from start to end, with an optional sign: "+7" gives 7, but "7.5" and " 7" give 0. Values
// outside the signed 64-bit range give 0 instead of wrapping or clamping; 18446744073709551615
// would otherwise wrap to -1.
TEST_F(LegacyImportDocumentTest, RevisionsReadAsWholeNumbersOrZero) {
    struct Reading {
        Json value;
        std::int64_t expected;
    };
    std::vector<Reading> readings = {
        {7.9, 7},      {-7.9, -7},         {"7", 7},    {"+7", 7}, {"-7", -7}, {"7.5", 0}, {"", 0},
        {" 7", 0},     {"0x10", 0},        {true, 1},   {false, 0}, {nullptr, 0}, {Json::array(), 0},
        {"9223372036854775807", INT64_MAX}, {"9223372036854775808", 0}, {"-9223372036854775808", INT64_MIN},
        {1e300, 0},    {18446744073709551615ull, 0},
    };
    Json tasks = Json::array();
    for (std::size_t i = 0; i < readings.size(); ++i) {
        // The index in the id ties each stored row back to its reading when the results are
        // checked below.
        tasks.push_back(task("tsk_" + std::to_string(i), {{"revision", readings[i].value}}));
    }
    tasks.push_back(task("tsk_missing"));
    commit({{"tasks", tasks}});
    for (std::size_t i = 0; i < readings.size(); ++i) {
        EXPECT_EQ(StoreConnection::of(*store).int64("select revision from tasks where id = ?;", {"tsk_" + std::to_string(i)}),
                  readings[i].expected)
            << readings[i].value.dump();
    }
    EXPECT_EQ(count("select revision from tasks where id = 'tsk_missing';"), 0);
}

TEST_F(LegacyImportDocumentTest, AttachmentSizesMustBeWholeNumbers) {
    Json attachments = Json::array();
    // 2048.0 counts because its value is whole, 2048.5 is not rounded, and the text "2048" is not
    // parsed, unlike a revision. A size that does not count is stored as NULL and its row is still
    // imported.
    std::vector<Json> sizes = {2048, 2048.0, 2048.5, "2048", nullptr};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        attachments.push_back({{"id", "att_" + std::to_string(i)},
                               {"owner_type", "note"},
                               {"owner_id", "nte_x"},
                               {"file_name", "f"},
                               {"created_at", "c"},
                               {"updated_at", "u"},
                               {"external_id", "e" + std::to_string(i)},
                               {"size_bytes", sizes[i]}});
    }
    attachments.push_back({{"owner_type", "note"}});  // no id: skipped, not refused
    auto reply = commit({{"attachments", attachments}});
    EXPECT_EQ(reply["attachments"], 5);
    // group_concat skips NULLs, so coalesce puts "none" in their place and each result stays in
    // the position of its input. The inner select supplies the rows in id order.
    EXPECT_EQ(text("select group_concat(coalesce(size_bytes, 'none'), ',') from (select * from attachments order by "
                   "id);"),
              "2048,2048,none,none,none");
}

// One stray 5 empties the tags list, including the well-formed tag beside it, and a string in
// place of a list does the same for links. The lists next to them are still imported.
TEST_F(LegacyImportDocumentTest, ListsWithAnyNonObjectCountAsEmpty) {
    Json rows = {
        {"tasks", {task("tsk_1")}},
        {"notes", {{{"id", "nte_1"}, {"title", "N"}}}},
        {"tags", {{{"id", "tag_1"}, {"name", "Work"}, {"created_at", "c"}, {"updated_at", "u"}, {"revision", 0}}, 5}},
        {"links", "not a list"},
    };
    auto reply = commit(rows);
    EXPECT_EQ(reply["tasks"], 1);
    EXPECT_EQ(reply["tags"], 0);
    EXPECT_EQ(reply["links"], 0);
    EXPECT_EQ(count("select count(*) from tags;"), 0);
}

TEST_F(LegacyImportDocumentTest, GraphRowsMayReferToRowsOfTheSameDocument) {
    Json tag = {{"id", "tag_1"}, {"name", "Work"}, {"created_at", "c"}, {"updated_at", "u"}, {"revision", 2},
                {"workspace_id", "ws_somewhere_else"}};
    Json attachment = {{"id", "et_1"}, {"entity_type", "task"}, {"entity_id", "tsk_1"}, {"tag_id", "tag_1"},
                       {"created_at", "c"}, {"revision", 0}};
    // A second, different row for the "entity_tags" key, so the stored id tells which of the two
    // spellings was read.
    Json other = attachment;
    other["id"] = "et_2";
    other["entity_type"] = "note";
    other["entity_id"] = "nte_1";
    Json link = {{"id", "lnk_1"}, {"from_type", "task"}, {"from_id", "tsk_1"}, {"to_type", "note"},
                 {"to_id", "nte_1"}, {"relation_type", "related-to"}, {"created_at", "c"}, {"revision", 1}};
    Json rows = {{"tasks", {task("tsk_1")}},
                 {"notes", {{{"id", "nte_1"}, {"title", "N"}}}},
                 {"tags", {tag}},
                 {"entityTags", {attachment}},
                 {"entity_tags", {other}},
                 {"links", {link}}};

    auto reply = commit(rows);

    EXPECT_EQ(reply["tags"], 1);
    EXPECT_EQ(reply["entity_tags"], 1);
    EXPECT_EQ(reply["links"], 1);
    EXPECT_EQ(text("select group_concat(id) from entity_tags;"), "et_1");  // "entityTags" wins
    // The expected text is "ws_1" followed by revision 2, not a workspace called "ws_12".
    EXPECT_EQ(text("select workspace_id || revision from tags;"), "ws_12");
    EXPECT_EQ(count("select count(*) from links;"), 1);

    // "entity_tags" is read when "entityTags" is no list of objects.
    rows["entityTags"] = "nothing";
    rows["entity_tags"] = {other};
    auto second = commit(rows);
    // The same task and note are handed in again. Rows already stored count 0 here, whereas the
    // tag below counts 1.
    EXPECT_EQ(second["tasks"], 0);
    EXPECT_EQ(second["notes"], 0);
    EXPECT_EQ(second["entity_tags"], 1);
    EXPECT_EQ(second["tags"], 1);  // counted as handed in, though it already exists
    // et_1 was stored by the first commit and stays; the second adds et_2.
    EXPECT_EQ(text("select group_concat(id) from (select id from entity_tags order by id);"), "et_1,et_2");
}

TEST_F(LegacyImportDocumentTest, AnUnknownStatusFailsTheWholeDocument) {
    // Gives the store rows from an earlier document, so the comparison at the end would also
    // notice if undoing the failed one removed too much.
    commit({{"tasks", {task("tsk_before")}}});
    auto before = test::rowCounts(StoreConnection::of(*store));
    // The valid task comes before the bad one and a note is handed in as well, so equal counts
    // show that neither is left behind.
    Json rows = {{"tasks", {task("tsk_ok"), task("tsk_bad", {{"status", "waiting"}})}},
                 {"notes", {{{"id", "nte_1"}, {"title", "N"}}}}};
    try {
        commit(rows);
        FAIL() << "committed";
    } catch (const SQLiteTaskStoreError& error) {
        EXPECT_EQ(error.describe(), "sqlite(\"Unknown task status.\")");
    }
    EXPECT_EQ(test::rowCounts(StoreConnection::of(*store)), before);
}

}  // namespace
}  // namespace corvelane
