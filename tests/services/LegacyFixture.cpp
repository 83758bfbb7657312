/*
 * Builds small SQLite databases in the older version's layout for the importer tests. Tables are
 * created from a fixed list of column names, from which a test can leave some out, and the add
 * methods fill them with default rows that a test can override column by column. Every add method
 * goes through addRow, which fits the row to the columns the table really has, and then insert.
 * The building methods return the fixture so that calls can be chained; a table must be created
 * before rows are added to it.
 */
#include "LegacyFixture.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvelane::test {

namespace {

// The full column list of each known table, built on first use and shared by all fixtures. Tests
// count on these lists: the eight names under tags, for example, are the eight entries expected in
// a tag's payload.
const std::map<std::string, std::vector<std::string>>& tableColumns() {
    static const std::map<std::string, std::vector<std::string>> tables = {
        {"tasks",
         {"id", "title", "status", "source", "source_ref", "created_at", "updated_at", "completed_at", "deleted_at",
          "revision", "description", "priority", "start_at", "scheduled_at", "due_at", "recurrence", "parent_id",
          "external_id"}},
        {"notes", {"id", "title", "body_markdown", "source", "created_at", "updated_at", "deleted_at", "revision"}},
        {"tags", {"id", "workspace_id", "name", "color", "created_at", "updated_at", "deleted_at", "revision"}},
        {"entity_tags",
         {"id", "workspace_id", "entity_type", "entity_id", "tag_id", "created_at", "deleted_at", "revision"}},
        {"links",
         {"id", "workspace_id", "from_type", "from_id", "to_type", "to_id", "relation_type", "created_at",
          "deleted_at", "revision"}},
        {"customers",
         {"id", "display_name", "company", "phone", "email", "source", "external_id", "source_ref", "created_at",
          "updated_at", "deleted_at", "revision"}},
        {"messages",
         {"id", "customer_id", "conversation_id", "source", "external_id", "sender_type", "sender_id", "body_text",
          "body_json", "sent_at", "imported_at", "deleted_at", "revision"}},
        {"attachments",
         {"id", "owner_type", "owner_id", "source", "external_id", "file_name", "mime_type", "local_path",
          "remote_url", "size_bytes", "created_at", "updated_at", "deleted_at", "revision"}},
        {"smart_lists", {"id", "name", "pinned_at", "icon_key", "note_filters", "deleted_at"}},
        {"smart_list_members", {"smart_list_id", "task_id", "excluded", "manual_order", "created_at", "deleted_at"}},
        {"smart_list_note_members", {"list_id", "note_id", "manual_order", "deleted_at"}},
        {"smart_list_atom_refs",
         {"list_id", "owner_type", "owner_id", "source_note_id", "source_task_title", "created_at", "updated_at",
          "deleted_at"}},
        {"app_settings", {"key", "value_json"}},
    };
    return tables;
}

// Fixed, so that tests can compare times with a literal.
const char* const kTime = "2024-03-01T09:00:00Z";

}  // namespace

// The connection is opened from the member path_, since the parameter has been moved from by then.
// This relies on path_ being initialised before database_.
LegacyFixture::LegacyFixture(std::string path)
    : path_(std::move(path)), database_(std::make_unique<SQLiteDatabase>(path_)) {
    // A fixture file is scratch: skip the flushes that make each insert slow.
    database_->execute("pragma synchronous = off;");
}

const std::vector<std::string>& LegacyFixture::standardColumns(const std::string& table) {
    // An unknown table name throws std::out_of_range, so a misspelt one fails at once.
    return tableColumns().at(table);
}

// Keeps the standard order of the remaining columns. A name in without that the table does not
// have makes no difference.
LegacyFixture& LegacyFixture::createTable(const std::string& table, const std::set<std::string>& without) {
    std::vector<std::string> columns;
    for (const auto& name : standardColumns(table)) {
        if (!without.count(name)) columns.push_back(name);
    }
    return createTableWithColumns(table, columns);
}

// Columns get a name and nothing else: no type, key or constraint. That is what lets
// addAwkwardRows store null ids and repeated ids, and it makes SQLite keep values in the type they
// were bound with. At least one column is needed for the statement to be valid.
LegacyFixture& LegacyFixture::createTableWithColumns(const std::string& table,
                                                     const std::vector<std::string>& columns) {
    std::string sql = "create table " + table + " (";
    // {"id", "name"} for tags gives "create table tags (id, name);".
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
    database_->execute(sql + ");");
    return *this;
}

// The smallest schema the importer accepts.
LegacyFixture& LegacyFixture::createRequiredTables() { return createTable("tasks").createTable("notes"); }

// Creates the eight tables that the importer tests read from; the smart list and settings tables
// have to be created by name.
LegacyFixture& LegacyFixture::createImportTables() {
    for (const char* table : {"tasks", "notes", "tags", "entity_tags", "links", "customers", "messages",
                              "attachments"}) {
        createTable(table);
    }
    return *this;
}

std::set<std::string> LegacyFixture::columnsOf(const std::string& table) {
    std::set<std::string> names;
    auto statement = database_->prepare("select name from pragma_table_info(?);", {table});
    while (statement.step()) names.insert(statement.text(0));
    return names;
}

// Names, marks and values grow in the same loop, so the nth mark belongs to the nth column. A row
// with id and title becomes "insert into tasks(id,title) values(?,?);". Values are bound rather
// than written into the text, so nulls and malformed UTF-8 arrive unchanged.
LegacyFixture& LegacyFixture::insert(const std::string& table, const LegacyRow& row) {
    std::string names, marks;
    SQLiteValues values;
    for (const auto& [column, value] : row) {
        names += (names.empty() ? "" : ",") + column;
        marks += marks.empty() ? "?" : ",?";
        values.push_back(value);
    }
    database_->run("insert into " + table + "(" + names + ") values(" + marks + ");", values);
    return *this;
}

LegacyFixture& LegacyFixture::addRow(const std::string& table, LegacyRow defaults, const LegacyRow& overrides) {
    // Read from the database on each call, so the row follows the table as it was created and not
    // the standard list.
    std::set<std::string> present = columnsOf(table);
    for (const auto& [column, value] : overrides) {
        // An override for a column that the table lacks is a mistake in the test, so it throws
        // instead of being dropped like a default. A null override is kept and wins over the
        // default.
        if (!present.count(column)) throw std::invalid_argument("fixture: " + table + " has no column " + column);
        defaults[column] = value;
    }
    LegacyRow row;
    for (const auto& [column, value] : defaults) {
        // Lets the same defaults serve older layouts: for a tags table created without revision,
        // the default revision of 1 is left out.
        if (present.count(column)) row[column] = value;
    }
    return insert(table, row);
}

// Columns not listed, such as description, completed_at and deleted_at, stay null, so a task is
// open and not archived unless overridden.
LegacyFixture& LegacyFixture::addTask(const std::string& id, const LegacyRow& overrides) {
    return addRow("tasks",
                  {{"id", id},
                   {"title", "Task " + id},
                   {"status", "open"},
                   {"source", "local"},
                   {"source_ref", "Legacy"},
                   {"created_at", kTime},
                   {"updated_at", kTime},
                   {"revision", 1}},
                  overrides);
}

LegacyFixture& LegacyFixture::addNote(const std::string& id, const LegacyRow& overrides) {
    return addRow("notes",
                  {{"id", id},
                   {"title", "Note " + id},
                   {"body_markdown", "# Note " + id},
                   {"source", "local"},
                   {"created_at", kTime},
                   {"updated_at", kTime},
                   {"revision", 1}},
                  overrides);
}

// Uses the same workspace id as addEntityTag and addLink, so the three kinds of row agree. The
// color stays null.
LegacyFixture& LegacyFixture::addTag(const std::string& id, const std::string& name, const LegacyRow& overrides) {
    return addRow("tags",
                  {{"id", id},
                   {"workspace_id", "ws_legacy"},
                   {"name", name},
                   {"created_at", kTime},
                   {"updated_at", kTime},
                   {"revision", 1}},
                  overrides);
}

// Neither the entity nor the tag has to exist, which is how orphans are made.
LegacyFixture& LegacyFixture::addEntityTag(const std::string& id, const std::string& entityType,
                                           const std::string& entityId, const std::string& tagId,
                                           const LegacyRow& overrides) {
    return addRow("entity_tags",
                  {{"id", id},
                   {"workspace_id", "ws_legacy"},
                   {"entity_type", entityType},
                   {"entity_id", entityId},
                   {"tag_id", tagId},
                   {"created_at", kTime},
                   {"revision", 1}},
                  overrides);
}

// The ends are stored as given without looking them up; tests that need another relation override
// relation_type.
LegacyFixture& LegacyFixture::addLink(const std::string& id, const std::string& fromType, const std::string& fromId,
                                      const std::string& toType, const std::string& toId,
                                      const LegacyRow& overrides) {
    return addRow("links",
                  {{"id", id},
                   {"workspace_id", "ws_legacy"},
                   {"from_type", fromType},
                   {"from_id", fromId},
                   {"to_type", toType},
                   {"to_id", toId},
                   {"relation_type", "related-to"},
                   {"created_at", kTime},
                   {"revision", 1}},
                  overrides);
}

// Deriving external_id from the id keeps it distinct between customers. Company, phone and email
// stay null.
LegacyFixture& LegacyFixture::addCustomer(const std::string& id, const LegacyRow& overrides) {
    return addRow("customers",
                  {{"id", id},
                   {"display_name", "Customer " + id},
                   {"source", "local"},
                   {"external_id", "ext-" + id},
                   {"created_at", kTime},
                   {"updated_at", kTime},
                   {"revision", 1}},
                  overrides);
}

// The customer_id stays null unless overridden, so a message belongs to no customer by default.
// All messages share one conversation.
LegacyFixture& LegacyFixture::addMessage(const std::string& id, const LegacyRow& overrides) {
    return addRow("messages",
                  {{"id", id},
                   {"conversation_id", "conv-1"},
                   {"source", "wechat"},
                   {"external_id", "ext-" + id},
                   {"sender_type", "customer"},
                   {"body_text", "Hello " + id},
                   {"sent_at", kTime},
                   {"imported_at", kTime},
                   {"revision", 1}},
                  overrides);
}

// The owner is a fixed note id for which no row is added. The file name follows the id: "att_1"
// gives "att_1.png".
LegacyFixture& LegacyFixture::addAttachment(const std::string& id, const LegacyRow& overrides) {
    return addRow("attachments",
                  {{"id", id},
                   {"owner_type", "note"},
                   {"owner_id", "nte_owner"},
                   {"source", "local"},
                   {"external_id", "ext-" + id},
                   {"file_name", id + ".png"},
                   {"mime_type", "image/png"},
                   {"size_bytes", 2048},
                   {"created_at", kTime},
                   {"updated_at", kTime},
                   {"revision", 1}},
                  overrides);
}

// Adds the rows a reader is most likely to trip over: nulls, malformed text, a repeated id and
// references to missing rows. The tables for tasks, notes, tags, entity tags, links and customers
// must exist already.
LegacyFixture& LegacyFixture::addAwkwardRows() {
    // Status is left at 'open' on purpose: the importer refuses a null status, and with it the
    // rest of the file.
    addTask("tsk_nulls", {{"title", nullptr}, {"source", nullptr}, {"source_ref", nullptr},
                          {"created_at", nullptr}, {"updated_at", nullptr}, {"revision", nullptr}});
    // The space after \xFF also ends the escape; an 'e' directly behind it would be read as
    // another hex digit.
    addTask("tsk_badutf8", {{"title", std::string("Caf\xC3(\xFF end")}});
    addTask("tsk_twice", {{"title", "first copy"}});
    addTask("tsk_twice", {{"title", "second copy"}});
    addNote("nte_nulls", {{"title", nullptr}, {"body_markdown", nullptr}, {"revision", nullptr}});
    // A valid tag, so that the entity tag below is orphaned on its task side alone.
    addTag("tag_awkward", "Awkward");
    addEntityTag("et_orphan", "task", "tsk_missing", "tag_awkward");
    addLink("lnk_orphan", "task", "tsk_badutf8", "note", "nte_missing");
    // The override replaces the id argument, which survives in the display name and external id.
    addCustomer("cus_placeholder", {{"id", nullptr}});
    return *this;
}

void LegacyFixture::execute(const std::string& sql) { database_->execute(sql); }

// Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened gives
// an empty string, not an error.
std::string readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Replaces existing content. The stream is flushed and closed when the function returns, so the
// file can be read straight afterwards.
void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace corvelane::test
