// A read-only connection to an older version's database file, kept apart from
// the store's own connection wrapper so that nothing on this path can write to
// the legacy file or touch the store.
//
// The connection is opened with exactly SQLITE_OPEN_READONLY |
// SQLITE_OPEN_FULLMUTEX (no create flag, so a missing file is not created),
// with no busy time-out, so a file locked by a writer fails at once. The file
// is not trusted: its schema may hold views and triggers made to run without
// end, so the connection runs in defensive mode with `trusted_schema` off,
// its table reads see only real tables (legacyTableColumns), and every
// statement is stopped after a budget of SQLite virtual-machine steps (its
// step then fails as interrupted). Destroying the object closes the handle;
// statements are finalised when they go out of scope, so every statement
// ends before its connection.
//
// Failures are reported as values (an empty optional, Step::failed) rather than
// thrown: the reader turns them into LegacyImportError, the field repair treats
// them as "no rows". One thread at a time per connection.
#pragma once

#include "core/store/SQLiteColumnReader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace corvelane {

class LegacyStatement : public SQLiteColumnReader<LegacyStatement> {
public:
    enum class Step { row, done, failed };

    explicit LegacyStatement(sqlite3_stmt* statement) : statement_(statement) {}
    LegacyStatement(LegacyStatement&& other) noexcept : statement_(other.statement_) { other.statement_ = nullptr; }
    LegacyStatement& operator=(LegacyStatement&&) = delete;
    LegacyStatement(const LegacyStatement&) = delete;
    ~LegacyStatement();

    // Binds text to parameter `index` (1-based); false when SQLite refuses.
    bool bindText(int index, const std::string& text);
    Step step();

    // Columns are read by the rules of SQLiteColumnReader, as the store's.

private:
    friend class SQLiteColumnReader<LegacyStatement>;
    bool columnIsNull(int column) const;
    std::optional<std::string_view> columnBytes(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;

    sqlite3_stmt* statement_;
};

class LegacyConnection {
public:
    // Far above what reading a real file of a few hundred thousand rows
    // takes, far below what a runaway view can reach in seconds.
    static constexpr std::uint64_t kDefaultStepBudget = 200'000'000;

    // Empty when the file cannot be opened read-only (missing, unreadable).
    // `stepBudget` is the virtual-machine steps each statement may take.
    static std::unique_ptr<LegacyConnection> openReadOnly(const std::string& path,
                                                          std::uint64_t stepBudget = kDefaultStepBudget);
    ~LegacyConnection();
    LegacyConnection(const LegacyConnection&) = delete;
    LegacyConnection& operator=(const LegacyConnection&) = delete;

    // Empty when SQLite refuses to compile the statement; errorMessage() then
    // says why (for a file that is not a database, this is where it shows).
    std::optional<LegacyStatement> prepare(const std::string& sql);
    std::string errorMessage() const;

    sqlite3* handle() const { return handle_; }

private:
    LegacyConnection(sqlite3* handle, std::uint64_t stepBudget) : handle_(handle), stepBudget_(stepBudget) {}
    static int progress(void* connection);

    sqlite3* handle_;
    std::uint64_t stepBudget_;
    // Steps of the statement in progress, counted by the progress handler
    // and restarted by every prepare.
    std::uint64_t steps_ = 0;
};

// The names in result column 1 of "pragma table_info(<table>);" (a NULL name
// counts as the empty text); no names when `table` is not a real table of
// the file (a view of that name counts as missing). The table name is always
// a fixed word of the caller, never input.
struct LegacyColumnSet {
    enum class Status { ok, prepareFailed, stepFailed };
    Status status = Status::ok;
    std::set<std::string> names;
    bool has(const std::string& name) const { return names.count(name) > 0; }
};
LegacyColumnSet legacyTableColumns(LegacyConnection& connection, const std::string& table);

// True when the file is shorter than the database size its own header records
// (and no write-ahead log next to it could hold the missing pages). SQLite
// reads missing bytes at the end of a file as zeros, so a file cut short can
// otherwise read "successfully" with damaged rows. A file without a valid
// SQLite header is not judged here (SQLite refuses it at the first statement).
bool legacyFileIsCutShort(const std::string& path);

}  // namespace corvelane
