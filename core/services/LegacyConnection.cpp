#include "core/services/LegacyConnection.h"

#include "core/store/Text.h"

#include <sqlite3.h>

namespace corvelane {

LegacyStatement::~LegacyStatement() {
    if (statement_ != nullptr) sqlite3_finalize(statement_);
}

bool LegacyStatement::bindText(int index, const std::string& text) {
    return sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

LegacyStatement::Step LegacyStatement::step() {
    int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return Step::row;
    if (result == SQLITE_DONE) return Step::done;
    return Step::failed;
}

bool LegacyStatement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::string LegacyStatement::text(int column) const {
    const auto* bytes = sqlite3_column_text(statement_, column);
    if (bytes == nullptr) return {};
    int length = sqlite3_column_bytes(statement_, column);
    return repairUTF8(std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
}

std::optional<std::string> LegacyStatement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

std::int64_t LegacyStatement::int64(int column) const { return sqlite3_column_int64(statement_, column); }

std::optional<std::int64_t> LegacyStatement::optionalInt64(int column) const {
    if (isNull(column)) return std::nullopt;
    return sqlite3_column_int64(statement_, column);
}

std::optional<double> LegacyStatement::optionalDouble(int column) const {
    if (isNull(column)) return std::nullopt;
    return sqlite3_column_double(statement_, column);
}

std::unique_ptr<LegacyConnection> LegacyConnection::openReadOnly(const std::string& path) {
    sqlite3* handle = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (result != SQLITE_OK || handle == nullptr) {
        sqlite3_close(handle);
        return nullptr;
    }
    return std::unique_ptr<LegacyConnection>(new LegacyConnection(handle));
}

LegacyConnection::~LegacyConnection() { sqlite3_close(handle_); }

std::optional<LegacyStatement> LegacyConnection::prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(handle_, sql.c_str(), -1, &statement, nullptr);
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
            columns.names.clear();
            return columns;
        }
        columns.names.insert(statement->text(1));
    }
    return columns;
}

}  // namespace corvelane
