/*
 * Runs SQL on one connection and reuses compiled statements between calls. prepare() takes an idle
 * statement with the same text from the pool or compiles a new one, binds the values and hands it
 * out; when that SQLiteStatement is destroyed, it finds the pool through a weak pointer and goes
 * back. run() and int64() are built on this path, while execute() passes its text straight to
 * SQLite. Failures are read from the connection handle, which holds just the latest one, so an
 * error has to be built before another SQLite call replaces it.
 */
#include "core/store/SQLiteDatabase.h"

#include "core/store/SQLiteRowFilter.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"

#include <sqlite3.h>

#include <limits>
#include <unordered_map>
#include <vector>

namespace corvelane {

namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;

// The result is a copy, because the buffer behind sqlite3_errmsg belongs to SQLite and may change
// with the next call on the connection.
std::string messageOf(sqlite3* handle) {
    if (handle == nullptr) return "SQLite error.";
    const char* message = sqlite3_errmsg(handle);
    return message ? message : "SQLite error.";
}

int codeOf(sqlite3* handle) { return handle == nullptr ? SQLITE_ERROR : sqlite3_extended_errcode(handle); }

// The connection's last failure, message and code together.
SQLiteTaskStoreError failureOf(sqlite3* handle) {
    return SQLiteTaskStoreError::sqlite(messageOf(handle), codeOf(handle));
}

}  // namespace

// Holds statements that nobody is using: each has been reset and has no bindings. idleCount is the
// total over the lists in the map, so every insertion or removal has to adjust it.
struct SQLiteStatementPool {
    // Texts built with values inside them are seldom run twice; when they
    // fill the room, the pool starts over rather than keep them forever.
    static constexpr std::size_t kMaximumIdle = 64;

    // Keyed by SQL text. The value is a list because the same text can be prepared again while an
    // earlier statement of it is still in use, and both come back later.
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle;
    std::size_t idleCount = 0;

    ~SQLiteStatementPool() { finalizeAll(); }

    void finalizeAll() noexcept {
        for (auto& [sql, statements] : idle) {
            for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
        }
        idle.clear();
        idleCount = 0;
    }

    // Hands ownership to the caller, or returns null when the text has to be compiled. Taking the
    // last statement leaves an empty list under its key, hence the test for empty() as well as for
    // a missing key.
    sqlite3_stmt* take(const std::string& sql) {
        auto found = idle.find(sql);
        if (found == idle.end() || found->second.empty()) return nullptr;
        sqlite3_stmt* statement = found->second.back();
        found->second.pop_back();
        --idleCount;
        return statement;
    }

    void giveBack(sqlite3_stmt* statement) noexcept {
        // The reset ends the run, so an unfinished select no longer holds its read lock. It does
        // not touch the bindings, which need the separate clear; otherwise old values would stay
        // in memory and show through in parameters the next user leaves unbound.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        // The incoming statement is not in the map yet, so it survives the emptying: the 65th idle
        // statement finds 64, all of those are finalized, and the pool goes on with a count of 1.
        if (idleCount >= kMaximumIdle) finalizeAll();
        try {
            idle[sqlite3_sql(statement)].push_back(statement);
            ++idleCount;
        } catch (...) {
            // Growing the map or the list can run out of memory. The statement is then in no list,
            // so finalizing it here happens once, and nothing escapes into the destructor that
            // called this.
            sqlite3_finalize(statement);
        }
    }
};

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : database_(other.database_), statement_(other.statement_), pool_(std::move(other.pool_)) {
    // A null statement makes the other object's destructor return at once, so the statement is
    // given back or finalized just once.
    other.statement_ = nullptr;
}

SQLiteStatement::~SQLiteStatement() {
    if (statement_ == nullptr) return;
    // lock() fails when the statement was never tied to a pool or the database object has been
    // destroyed. When it succeeds, it also keeps the pool alive during giveBack().
    if (auto pool = pool_.lock()) {
        pool->giveBack(statement_);
    } else {
        sqlite3_finalize(statement_);
    }
}

// Too many values fail with SQLite's range error; with too few, the remaining parameters read as
// NULL.
void SQLiteStatement::bind(const SQLiteValues& values) {
    int index = 1;
    for (const auto& value : values) {
        int result = SQLITE_OK;
        switch (value.kind()) {
            case SQLiteValue::Kind::integer:
                result = sqlite3_bind_int64(statement_, index, value.integer());
                break;
            case SQLiteValue::Kind::real:
                result = sqlite3_bind_double(statement_, index, value.real());
                break;
            case SQLiteValue::Kind::text: {
                const std::string& text = value.text();
                // SQLite takes this length as an int, so a longer text is refused before the cast
                // could change its size.
                if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
                    throw SQLiteTaskStoreError::sqlite("Failed to bind SQLite value.", SQLITE_TOOBIG);
                }
                // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's values may be gone
                // by the time the statement is stepped.
                result = sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                           SQLITE_TRANSIENT);
                break;
            }
            case SQLiteValue::Kind::null:
                result = sqlite3_bind_null(statement_, index);
                break;
        }
        if (result != SQLITE_OK) throw SQLiteTaskStoreError::sqlite("Failed to bind SQLite value.", result);
        ++index;
    }
}

bool SQLiteStatement::step() {
    int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throw failureOf(database_);
}

int SQLiteStatement::columnCount() const { return sqlite3_column_count(statement_); }

bool SQLiteStatement::columnIsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// The text call comes first because it may convert the value to UTF-8, and the byte count then
// refers to that form. Taking the length from SQLite keeps embedded zero bytes. An empty text
// gives an empty view, NULL an absent one.
std::optional<std::string_view> SQLiteStatement::columnBytes(int column) const {
    const auto* bytes = sqlite3_column_text(statement_, column);
    if (bytes == nullptr) return std::nullopt;
    const int length = sqlite3_column_bytes(statement_, column);
    return std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

std::int64_t SQLiteStatement::columnInt64(int column) const { return sqlite3_column_int64(statement_, column); }

double SQLiteStatement::columnDouble(int column) const { return sqlite3_column_double(statement_, column); }

nlohmann::json SQLiteStatement::dictionary() const {
    nlohmann::json row = nlohmann::json::object();
    int count = columnCount();
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement_, i);
        std::string key = name ? name : "";
        switch (sqlite3_column_type(statement_, i)) {
            case SQLITE_NULL: row[key] = nullptr; break;
            case SQLITE_FLOAT: row[key] = sqlite3_column_double(statement_, i); break;
            case SQLITE_INTEGER: row[key] = static_cast<std::int64_t>(sqlite3_column_int64(statement_, i)); break;
            // Text and blobs both come through text(), so ill-formed bytes are repaired before
            // they enter the JSON.
            default: row[key] = text(i); break;
        }
    }
    return row;
}

SQLiteDatabase::SQLiteDatabase(const std::string& path) {
    int result = sqlite3_open_v2(path.c_str(), &handle_, kOpenFlags, nullptr);
    if (result != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and must be
        // closed. Both message and code are copied before the close; without a handle, the result
        // code of the open is used.
        std::string message = handle_ ? messageOf(handle_) : "Unable to open database.";
        int code = handle_ ? sqlite3_extended_errcode(handle_) : result;
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw SQLiteTaskStoreError::sqlite(message, code);
    }
    try {
        rowFilterSlot_ = installRowFilterFunction(handle_);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the connection has to be closed
        // here.
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw;
    }
    pool_ = std::make_shared<SQLiteStatementPool>();
}

SQLiteDatabase::~SQLiteDatabase() {
    // Statements still held elsewhere find the pool gone and finalize
    // themselves; the connection closes when the last of them is finalized.
    pool_.reset();
    sqlite3_close_v2(handle_);
}

std::string SQLiteDatabase::lastErrorMessage() const { return messageOf(handle_); }

int SQLiteDatabase::lastErrorCode() const { return codeOf(handle_); }

SQLiteTaskStoreError SQLiteDatabase::lastError() const { return failureOf(handle_); }

// SQLite stops at the first statement that fails; those before it have already run and stay in
// effect unless a transaction is rolled back.
void SQLiteDatabase::execute(const std::string& sql) {
    char* error = nullptr;
    int result = sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &error);
    if (result != SQLITE_OK) {
        std::string message;
        if (error != nullptr) {
            message = error;
            sqlite3_free(error);
        } else {
            message = messageOf(handle_);
        }
        throw SQLiteTaskStoreError::sqlite(message, codeOf(handle_));
    }
}

SQLiteStatement SQLiteDatabase::prepare(const std::string& sql, const SQLiteValues& values) {
    if (sqlite3_stmt* idle = pool_->take(sql)) {
        // The wrapper takes ownership before bind() can throw, so a failed bind still returns the
        // statement to the pool. The newly compiled one below is wrapped first for the same
        // reason.
        SQLiteStatement reused(handle_, idle, pool_);
        reused.bind(values);
        return reused;
    }
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr);
    // A text of only blanks or comments compiles without an error but yields no statement; that
    // counts as a failure too.
    if (result != SQLITE_OK || statement == nullptr) {
        // The message and code are read before the finalize can reset them.
        SQLiteTaskStoreError failure = failureOf(handle_);
        if (statement != nullptr) sqlite3_finalize(statement);
        throw failure;
    }
    // Only a statement whose text is the whole of `sql` can serve the next
    // prepare() of it; the rest (a text of several statements) is finalized.
    const char* compiled = sqlite3_sql(statement);
    // For "select 1; select 2" the compiled text is "select 1;", which differs from the key a
    // later prepare() would look up, so the pointer stays empty.
    std::weak_ptr<SQLiteStatementPool> pool;
    if (compiled != nullptr && sql == compiled) pool = pool_;
    SQLiteStatement prepared(handle_, statement, std::move(pool));
    prepared.bind(values);
    return prepared;
}

void SQLiteDatabase::run(const std::string& sql, const SQLiteValues& values) {
    SQLiteStatement statement = prepare(sql, values);
    int result = sqlite3_step(statement.handle());
    // The error is built while the statement is still in scope, before its destructor resets it.
    if (result != SQLITE_DONE) throw failureOf(handle_);
}

std::int64_t SQLiteDatabase::int64(const std::string& sql, const SQLiteValues& values) {
    SQLiteStatement statement = prepare(sql, values);
    std::optional<std::int64_t> first;
    // Steps through to the end even though one value is kept, so an error in a later row still
    // throws. The optional tells a first value of 0 from no row yet, so later rows cannot replace
    // it.
    while (statement.step()) {
        if (!first) first = statement.int64(0);
    }
    return first.value_or(0);
}

// Only insert, update and delete set this count, and a select leaves the earlier one standing, so
// read it directly after the write. Rows matched by an update count even when their values stay
// the same.
std::int64_t SQLiteDatabase::changes() const { return sqlite3_changes64(handle_); }

}  // namespace corvelane
