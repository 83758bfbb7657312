// Writes an older desktop version's database file for the import tests: the
// tables the import reads (with their full column lists, or with columns left
// out), and rows with raw values, including the awkward ones older files hold
// (NULLs where text is expected, ill-formed UTF-8, unknown statuses, repeated
// identifiers, rows pointing at nothing).
//
// Tables are created without column types or keys, so every value is stored
// exactly as bound and identifiers may repeat. Each `add...` fills a row with
// plausible values for every column the table has, then applies the caller's
// overrides; an override naming a column the table lacks is a test bug and
// throws. The file is closed (and complete on disk) when the fixture goes or
// close() is called. One thread.
#pragma once

#include "core/store/SQLiteDatabase.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace corvelane::test {

using LegacyRow = std::map<std::string, SQLiteValue>;

class LegacyFixture {
public:
    explicit LegacyFixture(std::string path);

    const std::string& path() const { return path_; }

    // The full column list of a legacy table ("tasks", "notes", "tags",
    // "entity_tags", "links", "customers", "messages", "attachments",
    // "smart_lists", "smart_list_members", "smart_list_note_members",
    // "smart_list_atom_refs", "app_settings").
    static const std::vector<std::string>& standardColumns(const std::string& table);

    LegacyFixture& createTable(const std::string& table, const std::set<std::string>& without = {});
    LegacyFixture& createTableWithColumns(const std::string& table, const std::vector<std::string>& columns);
    // tasks and notes: the two tables every legacy file has.
    LegacyFixture& createRequiredTables();
    // Every table the reader reads.
    LegacyFixture& createImportTables();

    LegacyFixture& insert(const std::string& table, const LegacyRow& row);
    LegacyFixture& addTask(const std::string& id, const LegacyRow& overrides = {});
    LegacyFixture& addNote(const std::string& id, const LegacyRow& overrides = {});
    LegacyFixture& addTag(const std::string& id, const std::string& name, const LegacyRow& overrides = {});
    LegacyFixture& addEntityTag(const std::string& id, const std::string& entityType, const std::string& entityId,
                                const std::string& tagId, const LegacyRow& overrides = {});
    LegacyFixture& addLink(const std::string& id, const std::string& fromType, const std::string& fromId,
                           const std::string& toType, const std::string& toId, const LegacyRow& overrides = {});
    LegacyFixture& addCustomer(const std::string& id, const LegacyRow& overrides = {});
    LegacyFixture& addMessage(const std::string& id, const LegacyRow& overrides = {});
    LegacyFixture& addAttachment(const std::string& id, const LegacyRow& overrides = {});

    // One of each awkward row that an import must survive: a task whose text
    // columns are NULL, a title with ill-formed UTF-8, a task id that repeats,
    // a tag attachment and a link whose ends do not exist, a customer without
    // id. Needs createImportTables(). Statuses stay valid here, because one
    // unknown status fails the whole read (tests add that on its own).
    LegacyFixture& addAwkwardRows();

    void execute(const std::string& sql);
    void close() { database_.reset(); }

private:
    LegacyFixture& addRow(const std::string& table, LegacyRow defaults, const LegacyRow& overrides);
    std::set<std::string> columnsOf(const std::string& table);

    std::string path_;
    std::unique_ptr<SQLiteDatabase> database_;
};

// Reads raw bytes of a file / writes them (for truncating and corrupting).
std::string readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& bytes);

}  // namespace corvelane::test
