// Reading an older version's database into a batch: what each column becomes,
// which files and schemas are refused and with what error.
#include "LegacyFixture.h"

#include "core/services/LegacyDatabaseImporter.h"
#include "core/store/LegacyImportError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <filesystem>
#include <unistd.h>

namespace corvelane {
namespace {

using test::LegacyFixture;
using test::TempDir;

// The UTF-8 bytes of U+FFFD, the character that stands in for undecodable input.
const std::string kReplacement = "\xEF\xBF\xBD";

// File descriptors of this process that are open on `path`.
int openDescriptorsOn(const std::string& path) {
    int count = 0;
    std::error_code error;
    // Descriptor links read back as resolved absolute paths, so the path is resolved the same way
    // before comparing. If it does not exist, error is set and the result is 0.
    auto target = std::filesystem::canonical(path, error);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code linkError;
        auto resolved = std::filesystem::read_symlink(entry.path(), linkError);
        // A descriptor can be gone by the time its link is read; such entries are skipped instead
        // of ending the count.
        if (!linkError && !error && resolved == target) ++count;
    }
    return count;
}

// Returns the LegacyImportError that reading the path throws; other exception types pass through
// to GoogleTest. If the read succeeds, the failure is already recorded, and the value returned at
// the end merely lets the caller carry on.
LegacyImportError readError(const std::string& path) {
    try {
        LegacyDatabaseImporter::read(path);
    } catch (const LegacyImportError& failure) {
        return failure;
    }
    ADD_FAILURE() << "read succeeded for " << path;
    return LegacyImportError::unreadableSource();
}

TEST(LegacyDatabaseImporter, ReadsEveryColumnOfEveryTableInOrder) {
    TempDir dir;
    LegacyFixture fixture(dir.file("legacy.db"));
    fixture.createImportTables();
    // Fills the columns that the fixture leaves null by default, so that a swapped or forgotten
    // column shows up in the comparison of the whole task. deleted_at stays null, which keeps this
    // task active.
    fixture.addTask("tsk_full", {{"status", "completed"},
                                 {"completed_at", "2024-03-02T10:00:00Z"},
                                 {"revision", 7},
                                 {"description", "Details"},
                                 {"priority", "high"},
                                 {"start_at", "2024-03-03"},
                                 {"scheduled_at", "2024-03-04"},
                                 {"due_at", "2024-03-05"},
                                 {"recurrence", "FREQ=DAILY"},
                                 {"parent_id", "tsk_parent"},
                                 {"external_id", "E1"}});
    // An empty deleted_at is not null, and the batch counts such a row as archived. The null
    // source_ref replaces the fixture's default of "Legacy".
    fixture.addTask("tsk_plain", {{"deleted_at", ""}, {"source_ref", nullptr}});
    fixture.addNote("nte_1", {{"deleted_at", nullptr}});
    fixture.addNote("nte_2", {{"deleted_at", ""}});
    // Links first in the file: the batch still lists tags, attachments, links.
    fixture.addLink("lnk_1", "task", "tsk_full", "note", "nte_1");
    // Added before the tag it refers to; the fixture's tables have no foreign keys, so the insert
    // order is free.
    fixture.addEntityTag("et_1", "task", "tsk_full", "tag_1");
    fixture.addTag("tag_1", "Work", {{"color", nullptr}, {"revision", 3}});
    fixture.addCustomer("cus_1", {{"company", "ACME"}});
    fixture.addMessage("msg_1", {{"customer_id", "cus_1"}});
    fixture.addAttachment("att_1", {{"size_bytes", nullptr}});
    fixture.close();

    LegacyImportBatch batch = LegacyDatabaseImporter::read(fixture.path());

    ASSERT_EQ(batch.tasks.size(), 2u);
    LegacyTaskImport full;
    full.id = "tsk_full";
    full.title = "Task tsk_full";
    full.status = "completed";
    full.source = "local";
    full.sourceRef = "Legacy";
    // The time that the fixture gives to rows whose test sets none.
    full.createdAt = full.updatedAt = "2024-03-01T09:00:00Z";
    full.completedAt = "2024-03-02T10:00:00Z";
    full.revision = 7;
    full.description = "Details";
    full.priority = "high";
    full.startAt = "2024-03-03";
    full.scheduledAt = "2024-03-04";
    full.dueAt = "2024-03-05";
    full.recurrence = "FREQ=DAILY";
    full.parentId = "tsk_parent";
    full.externalId = "E1";
    // Compares the whole struct, so a value read into any compared field has to be set in the
    // expected task above.
    EXPECT_EQ(batch.tasks[0], full);
    EXPECT_EQ(batch.tasks[1].sourceRef, "");  // coalesced
    // Null and empty are kept apart here: the optional holds an empty string, while description, a
    // null column, holds nothing.
    EXPECT_EQ(batch.tasks[1].deletedAt, std::optional<std::string>(""));
    EXPECT_FALSE(batch.tasks[1].description.has_value());

    // One of each kind: null deleted_at means active, and the empty string of tsk_plain and nte_2
    // already means archived.
    EXPECT_EQ(batch.activeTaskCount(), 1u);
    EXPECT_EQ(batch.archivedTaskCount(), 1u);
    EXPECT_EQ(batch.activeNoteCount(), 1u);
    EXPECT_EQ(batch.archivedNoteCount(), 1u);

    ASSERT_EQ(batch.graph.size(), 3u);
    // Tags come before the rows that refer to them, whatever order the file has them in.
    EXPECT_EQ(batch.graph[0].table, "tags");
    EXPECT_EQ(batch.graph[1].table, "entity_tags");
    EXPECT_EQ(batch.graph[2].table, "links");
    const auto& tag = batch.graph[0].payload;
    // A payload has one entry for each column of the table, 8 for tags and 10 for links further
    // down. Null columns appear as explicit JSON nulls instead of being left out, as color and
    // deleted_at show.
    EXPECT_EQ(tag.size(), 8u);
    EXPECT_EQ(tag.at("name"), JSONValue::string("Work"));
    EXPECT_EQ(tag.at("color"), JSONValue::null());
    EXPECT_EQ(tag.at("deleted_at"), JSONValue::null());
    EXPECT_EQ(tag.at("revision"), JSONValue::number(3));
    EXPECT_EQ(tag.at("workspace_id"), JSONValue::string("ws_legacy"));
    EXPECT_EQ(batch.graph[2].payload.size(), 10u);

    ASSERT_EQ(batch.customers.size(), 1u);
    EXPECT_EQ(batch.customers[0].company, std::optional<std::string>("ACME"));
    // The fixture sets no phone, so the column is null and the optional stays empty.
    EXPECT_FALSE(batch.customers[0].phone.has_value());
    ASSERT_EQ(batch.messages.size(), 1u);
    EXPECT_EQ(batch.messages[0].customerId, std::optional<std::string>("cus_1"));
    EXPECT_EQ(batch.messages[0].revision, 1);
    ASSERT_EQ(batch.attachments.size(), 1u);
    // The override put null in place of the fixture's 2048; it must not turn into a size of 0.
    EXPECT_FALSE(batch.attachments[0].sizeBytes.has_value());
    EXPECT_EQ(batch.attachments[0].fileName, std::optional<std::string>("att_1.png"));
}

TEST(LegacyDatabaseImporter, KeepsAwkwardRowsAsTheyAre) {
    TempDir dir;
    LegacyFixture fixture(dir.file("legacy.db"));
    fixture.createImportTables().addAwkwardRows().close();

    LegacyImportBatch batch = LegacyDatabaseImporter::read(fixture.path());

    ASSERT_EQ(batch.tasks.size(), 4u);  // the repeated id is read twice
    const auto& nulls = batch.tasks[0];
    EXPECT_EQ(nulls.id, "tsk_nulls");
    // Nulls in a task's plain text columns become empty strings, and a null revision becomes 0.
    // The status of this row is still 'open', because a null status would refuse the whole file.
    EXPECT_EQ(nulls.title, "");
    EXPECT_EQ(nulls.source, "");
    EXPECT_EQ(nulls.sourceRef, "");
    EXPECT_EQ(nulls.createdAt, "");
    EXPECT_EQ(nulls.revision, 0);
    // Byte C3 opens a two-byte sequence but '(' cannot continue it, so C3 alone is replaced and
    // the bracket survives. FF is not valid anywhere in UTF-8 and gets a replacement of its own.
    EXPECT_EQ(batch.tasks[1].title, "Caf" + kReplacement + "(" + kReplacement + " end");
    EXPECT_EQ(batch.tasks[2].id, "tsk_twice");
    EXPECT_EQ(batch.tasks[3].id, "tsk_twice");
    EXPECT_EQ(batch.tasks[3].title, "second copy");
    ASSERT_EQ(batch.notes.size(), 1u);
    EXPECT_EQ(batch.notes[0].bodyMarkdown, "");
    EXPECT_EQ(batch.notes[0].revision, 0);
    ASSERT_EQ(batch.customers.size(), 1u);
    // Unlike the task columns above, a null customer id stays absent instead of becoming an empty
    // string.
    EXPECT_FALSE(batch.customers[0].id.has_value());
    // The three are the tag, the entity tag whose task is missing and the link whose note is
    // missing.
    EXPECT_EQ(batch.graph.size(), 3u);  // orphans are the commit's business
}

TEST(LegacyDatabaseImporter, OlderTablesWithoutOptionalColumnsReadAsAbsent) {
    TempDir dir;
    LegacyFixture fixture(dir.file("legacy.db"));
    // The set lists the columns to leave out, here the eight that a tasks table may lack.
    fixture.createTable("tasks", {"description", "priority", "start_at", "scheduled_at", "due_at", "recurrence",
                                  "parent_id", "external_id"});
    fixture.createTable("notes");
    fixture.createTable("tags", {"color", "revision"});
    fixture.createTable("customers", {"company", "phone", "email"});
    fixture.addTask("tsk_1").addTag("tag_1", "Home").addCustomer("cus_1").close();

    LegacyImportBatch batch = LegacyDatabaseImporter::read(fixture.path());

    ASSERT_EQ(batch.tasks.size(), 1u);
    const auto& task = batch.tasks[0];
    EXPECT_FALSE(task.description || task.priority || task.startAt || task.scheduledAt || task.dueAt ||
                 task.recurrence || task.parentId || task.externalId);
    ASSERT_EQ(batch.graph.size(), 1u);
    // The payload still has an entry for a column that the table lacks: null for color, 0 for
    // revision. The fixture's default revision of 1 was never stored, since addRow drops defaults
    // without a column.
    EXPECT_EQ(batch.graph[0].payload.at("color"), JSONValue::null());
    EXPECT_EQ(batch.graph[0].payload.at("revision"), JSONValue::number(0));
    ASSERT_EQ(batch.customers.size(), 1u);
    EXPECT_FALSE(batch.customers[0].company || batch.customers[0].phone || batch.customers[0].email);
    // The messages and attachments tables were not created at all, which is read as having no
    // rows.
    EXPECT_TRUE(batch.messages.empty());
    EXPECT_TRUE(batch.attachments.empty());
}

TEST(LegacyDatabaseImporter, AFileWithOnlyTasksAndNotesHasNoOtherRows) {
    TempDir dir;
    LegacyFixture fixture(dir.file("legacy.db"));
    fixture.createRequiredTables().addTask("tsk_1").addNote("nte_1").close();

    LegacyImportBatch batch = LegacyDatabaseImporter::read(fixture.path());

    EXPECT_EQ(batch.tasks.size(), 1u);
    EXPECT_EQ(batch.notes.size(), 1u);
    EXPECT_TRUE(batch.customers.empty() && batch.messages.empty() && batch.attachments.empty() &&
                batch.graph.empty());
}

// One refused database: how to build it and which error reading it must give.
struct SchemaCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    std::function<void(LegacyFixture&)> build;
    LegacyImportError::Case expectedCase;
    // The exact payload, or (when it starts with '~') a text it must contain.
    std::string payload;
};

class LegacyDatabaseImporterRefuses : public ::testing::TestWithParam<SchemaCase> {};

// Builds the database of one case, reads it, and checks the error and that the file was closed
// again.
TEST_P(LegacyDatabaseImporterRefuses, WithTheNamedError) {
    TempDir dir;
    const SchemaCase& schemaCase = GetParam();
    {
        // Lives in a block of its own, so the fixture and the connection it owns are gone before
        // the read. Otherwise its open descriptor would be counted at the end, as the cases do not
        // close the fixture themselves.
        LegacyFixture fixture(dir.file("legacy.db"));
        schemaCase.build(fixture);
    }
    LegacyImportError error = readError(dir.file("legacy.db"));
    EXPECT_EQ(error.errorCase(), schemaCase.expectedCase) << error.describe();
    // "~completed_at" asks for a payload that contains "completed_at" somewhere, whereas "tasks"
    // must be the entire payload.
    if (!schemaCase.payload.empty() && schemaCase.payload[0] == '~') {
        EXPECT_NE(error.payload().find(schemaCase.payload.substr(1)), std::string::npos) << error.describe();
    } else {
        EXPECT_EQ(error.payload(), schemaCase.payload) << error.describe();
    }
    // Refusing a file must release it just as a successful read does.
    EXPECT_EQ(openDescriptorsOn(dir.file("legacy.db")), 0);
}

using Case = LegacyImportError::Case;

// A missing column is reported in one of two ways. For some, such as title or revision, the
// payload is the name of the table; for completed_at and source_ref in tasks and deleted_at in
// notes it is a longer text that mentions the column. Tasks and notes are required, and a database
// with neither is reported as lacking tasks. The other tables may be absent, but once present they
// must have their required columns.
INSTANTIATE_TEST_SUITE_P(
    Schemas, LegacyDatabaseImporterRefuses,
    ::testing::Values(
        SchemaCase{"EmptyFile", [](LegacyFixture&) {}, Case::unsupportedSchema, "tasks"},
        SchemaCase{"NoNotesTable", [](LegacyFixture& f) { f.createTable("tasks").addTask("tsk_1"); },
                   Case::unsupportedSchema, "notes"},
        SchemaCase{"TasksWithoutTitle", [](LegacyFixture& f) { f.createTable("tasks", {"title"}).createTable("notes"); },
                   Case::unsupportedSchema, "tasks"},
        SchemaCase{"NotesWithoutRevision",
                   [](LegacyFixture& f) { f.createTable("tasks").createTable("notes", {"revision"}); },
                   Case::unsupportedSchema, "notes"},
        SchemaCase{"TasksWithoutCompletedAt",
                   [](LegacyFixture& f) { f.createTable("tasks", {"completed_at"}).createTable("notes"); },
                   Case::unsupportedSchema, "~completed_at"},
        SchemaCase{"TasksWithoutSourceRef",
                   [](LegacyFixture& f) { f.createTable("tasks", {"source_ref"}).createTable("notes"); },
                   Case::unsupportedSchema, "~source_ref"},
        SchemaCase{"NotesWithoutDeletedAt",
                   [](LegacyFixture& f) { f.createTable("tasks").createTable("notes", {"deleted_at"}); },
                   Case::unsupportedSchema, "~deleted_at"},
        SchemaCase{"CustomersWithoutDisplayName",
                   [](LegacyFixture& f) { f.createRequiredTables().createTable("customers", {"display_name"}); },
                   Case::unsupportedSchema, "customers"},
        SchemaCase{"CustomersWithoutRevision",
                   [](LegacyFixture& f) { f.createRequiredTables().createTable("customers", {"revision"}); },
                   Case::unsupportedSchema, "customers"},
        SchemaCase{"MessagesWithoutImportedAt",
                   [](LegacyFixture& f) { f.createRequiredTables().createTable("messages", {"imported_at"}); },
                   Case::unsupportedSchema, "messages"},
        SchemaCase{"AttachmentsWithoutOwner",
                   [](LegacyFixture& f) { f.createRequiredTables().createTable("attachments", {"owner_id"}); },
                   Case::unsupportedSchema, "attachments"},
        SchemaCase{"TagsWithoutName", [](LegacyFixture& f) { f.createRequiredTables().createTable("tags", {"name"}); },
                   Case::unsupportedSchema, "tags"},
        SchemaCase{"LinksWithoutRelation",
                   [](LegacyFixture& f) { f.createRequiredTables().createTable("links", {"relation_type"}); },
                   Case::unsupportedSchema, "links"},
        SchemaCase{"CapitalisedStatus",
                   [](LegacyFixture& f) {
                       // The valid task comes first: one bad status refuses the whole file instead
                       // of skipping the row. "Open" is bad because status is matched with its
                       // case.
                       f.createRequiredTables().addTask("tsk_ok").addTask("tsk_bad", {{"status", "Open"}});
                   },
                   Case::malformedRow, "task.status"},
        SchemaCase{"NullStatus",
                   [](LegacyFixture& f) { f.createRequiredTables().addTask("tsk_bad", {{"status", nullptr}}); },
                   Case::malformedRow, "task.status"}),
    [](const ::testing::TestParamInfo<SchemaCase>& info) { return std::string(info.param.name); });

TEST(LegacyDatabaseImporter, AMissingFileIsUnreadableAndNotCreated) {
    TempDir dir;
    std::string path = dir.file("nowhere.db");
    // SQLite's plain open call creates a missing file, so the test checks both the error and that
    // nothing appeared on disk.
    EXPECT_EQ(readError(path), LegacyImportError::unreadableSource());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(LegacyDatabaseImporter, AFileThatIsNotADatabaseFailsAtItsFirstStatement) {
    TempDir dir;
    std::string path = dir.file("notes.txt");
    // Long enough to hold a full database header, but without the signature that SQLite looks for
    // at the start. SQLite reads the header when the first statement needs it, not on opening, so
    // the error comes from a statement and carries SQLite's own message.
    test::writeFileBytes(path, std::string(4096, 'x') + "this is a plain text file\n");
    LegacyImportError error = readError(path);
    EXPECT_EQ(error.errorCase(), Case::unsupportedSchema);
    EXPECT_EQ(error.payload(), "file is not a database");
    EXPECT_EQ(error.describe(), "unsupportedSchema(\"file is not a database\")");
}

TEST(LegacyDatabaseImporter, LeavesTheFileUnchangedAndClosed) {
    TempDir dir;
    LegacyFixture fixture(dir.file("legacy.db"));
    fixture.createImportTables().addAwkwardRows().addNote("nte_2").close();
    // Taken after close, so that the fixture's own writes cannot account for a difference.
    std::string before = test::readFileBytes(fixture.path());

    LegacyDatabaseImporter::read(fixture.path());

    EXPECT_EQ(test::readFileBytes(fixture.path()), before);
    EXPECT_EQ(openDescriptorsOn(fixture.path()), 0);
    // The side files that SQLite may place next to a database; a read that left one behind would
    // have altered the older version's directory.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        EXPECT_FALSE(std::filesystem::exists(fixture.path() + suffix)) << suffix;
    }
}

TEST(LegacyDatabaseImporter, ReadsRowsThatAreStillOnlyInTheWriteAheadLog) {
    // The older version may still be running (or have crashed) with its
    // newest pages in the log: the file itself is then shorter than the
    // database, which must not be taken for a file cut short.
    TempDir dir;
    LegacyFixture fixture(dir.file("legacy.db"));
    // With automatic checkpoints off, committed pages stay in the log instead of being copied into
    // the main file.
    fixture.execute("pragma journal_mode = wal; pragma wal_autocheckpoint = 0;");
    fixture.createRequiredTables();
    // One transaction around the 300 inserts spares a commit for each. With 500 characters apiece
    // they add about 150 KB, far more than a few pages.
    fixture.execute("begin;");
    for (int i = 0; i < 300; ++i) fixture.addTask("tsk_" + std::to_string(i), {{"description", std::string(500, 'x')}});
    fixture.execute("commit;");
    // Guards the premise: without a filled log the read below would prove nothing about it.
    ASSERT_GT(std::filesystem::file_size(fixture.path() + "-wal"), 0u);

    // The fixture is deliberately still open here. Closing the last connection would checkpoint
    // the log into the main file and remove it.
    LegacyImportBatch batch = LegacyDatabaseImporter::read(fixture.path());

    EXPECT_EQ(batch.tasks.size(), 300u);
}

TEST(LegacyImportError, TextFormNamesTheCaseAndQuotesThePayload) {
    EXPECT_EQ(LegacyImportError::unsupportedSchema("tasks").describe(), "unsupportedSchema(\"tasks\")");
    EXPECT_EQ(LegacyImportError::malformedRow("task.status").describe(), "malformedRow(\"task.status\")");
    EXPECT_EQ(LegacyImportError::unreadableSource().describe(), "unreadableSource");
    // what() gives the same text as describe(), and a quote inside the payload is escaped with a
    // backslash.
    EXPECT_STREQ(LegacyImportError::malformedRow("a\"b").what(), "malformedRow(\"a\\\"b\")");
}

}  // namespace
}  // namespace corvelane
