/*
 * Opens a SQLite file read-only, with a limit on how much work its queries may do, and reads it
 * through small owning wrappers. A connection prepares statements, a statement is stepped and its
 * columns are read, and failures come back as empty values or a status instead of exceptions.
 * Statements must be gone before their connection closes. Two helpers examine a file's table
 * columns and whether the file is shorter than its header says.
 */
#include "core/services/LegacyConnection.h"

#include "core/base/Text.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace corvelane {

LegacyStatement::~LegacyStatement() {
    if (statement_ != nullptr) sqlite3_finalize(statement_);
}

bool LegacyStatement::bindText(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's string may be
    // changed or destroyed before the statement is stepped.
    return sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

LegacyStatement::Step LegacyStatement::step() {
    int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return Step::row;
    if (result == SQLITE_DONE) return Step::done;
    // Everything but a row or the end lands here, including the interrupt raised when the step
    // budget runs out.
    return Step::failed;
}

bool LegacyStatement::columnIsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::optional<std::string_view> LegacyStatement::columnBytes(int column) const {
    // The text has to be fetched before its length: this call may convert the value to UTF-8, and
    // the byte count then refers to the converted form. The view points into SQLite's own memory
    // and is valid only until the statement is stepped, reset or finalized, or the column is
    // converted again.
    const auto* bytes = sqlite3_column_text(statement_, column);
    if (bytes == nullptr) return std::nullopt;
    const int length = sqlite3_column_bytes(statement_, column);
    return std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

std::int64_t LegacyStatement::columnInt64(int column) const { return sqlite3_column_int64(statement_, column); }

double LegacyStatement::columnDouble(int column) const { return sqlite3_column_double(statement_, column); }

namespace {

// Virtual-machine steps between two calls of the progress handler.
constexpr int kProgressInterval = 1000;

}  // namespace

int LegacyConnection::progress(void* connection) {
    auto* self = static_cast<LegacyConnection*>(connection);
    self->steps_ += kProgressInterval;
    // A non-zero result makes SQLite interrupt the running statement. With a budget of 2500 the
    // calls at 1000 and 2000 steps let it go on and the one at 3000 stops it, so the limit is kept
    // to the nearest interval above.
    return self->steps_ > self->stepBudget_ ? 1 : 0;
}

std::unique_ptr<LegacyConnection> LegacyConnection::openReadOnly(const std::string& path, std::uint64_t stepBudget) {
    sqlite3* handle = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (result != SQLITE_OK || handle == nullptr) {
        // SQLite can hand back a handle even when opening fails, and it must still be closed;
        // closing a null handle does nothing.
        sqlite3_close(handle);
        return nullptr;
    }
    // Both settings limit what the opened file's own schema can bring about, so a connection that
    // cannot have them is not handed out.
    if (sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK ||
        sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return nullptr;
    }
    std::unique_ptr<LegacyConnection> connection(new LegacyConnection(handle, stepBudget));
    // The handler keeps a raw pointer to the connection. Moving the unique_ptr leaves the object
    // where it is, so the pointer holds until the destructor closes the handle.
    sqlite3_progress_handler(handle, kProgressInterval, &LegacyConnection::progress, connection.get());
    return connection;
}

LegacyConnection::~LegacyConnection() { sqlite3_close(handle_); }

std::optional<LegacyStatement> LegacyConnection::prepare(const std::string& sql) {
    // The budget starts afresh with each prepare, not with each step, so all the rows of one query
    // share it. Preparing another statement on this connection resets the count for those still
    // running.
    steps_ = 0;
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr);
    // Empty SQL or a lone comment prepares without error but gives no statement, which counts as a
    // failure here.
    if (result != SQLITE_OK || statement == nullptr) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    return LegacyStatement(statement);
}

std::string LegacyConnection::errorMessage() const {
    const char* message = sqlite3_errmsg(handle_);
    return message ? message : "SQLite error.";
}

LegacyColumnSet legacyTableColumns(LegacyConnection& connection, const std::string& table) {
    LegacyColumnSet columns;
    {
        auto kind = connection.prepare("select type from sqlite_master where name = ? collate nocase;");
        if (!kind || !kind->bindText(1, table)) {
            columns.status = LegacyColumnSet::Status::prepareFailed;
            return columns;
        }
        auto step = kind->step();
        if (step == LegacyStatement::Step::failed) {
            columns.status = LegacyColumnSet::Status::stepFailed;
            return columns;
        }
        // Reading a view runs whatever it was made to run; only tables are read.
        if (step == LegacyStatement::Step::row && kind->text(0) != "table") return columns;
    }
    auto statement = connection.prepare("pragma table_info(" + table + ");");
    if (!statement) {
        columns.status = LegacyColumnSet::Status::prepareFailed;
        return columns;
    }
    for (;;) {
        auto step = statement->step();
        if (step == LegacyStatement::Step::done) break;
        if (step == LegacyStatement::Step::failed) {
            columns.status = LegacyColumnSet::Status::stepFailed;
            // Names read before the failure are dropped so that a partial list cannot pass for the
            // whole table.
            columns.names.clear();
            return columns;
        }
        columns.names.insert(statement->text(1));
    }
    return columns;
}

namespace {

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

}  // namespace

bool legacyFileIsCutShort(const std::string& path) {
    // The database header: magic text, page size at 16, change counter at 24,
    // size in pages at 28, and at 92 the change counter for which that size
    // is valid (files of very old SQLite versions leave it stale).
    unsigned char header[100];
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    // Sixteen bytes are compared because the terminating zero of the literal is part of the magic
    // text.
    if (std::memcmp(header, "SQLite format 3", 16) != 0) return false;
    std::uint32_t pageSize = (std::uint32_t(header[16]) << 8) | header[17];
    // The field has only two bytes and cannot hold 65536, so the format writes that size as 1.
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return false;
    std::uint32_t pages = bigEndian32(header + 28);
    if (pages == 0 || bigEndian32(header + 24) != bigEndian32(header + 92)) return false;

    std::error_code error;
    auto walSize = std::filesystem::file_size(path + "-wal", error);
    // Pages may still sit in a non-empty write-ahead log, so the main file's length alone proves
    // nothing. A missing log sets the error code and lets the check go on.
    if (!error && walSize > 0) return false;
    auto size = std::filesystem::file_size(path, error);
    if (error) return false;
    // Ten pages of 4096 bytes need 40960, so a file of 36864 is cut short, while a longer one is
    // not. Widening before the multiplication keeps large page counts from overflowing 32 bits.
    return size < std::uintmax_t(pages) * pageSize;
}

}  // namespace corvelane
