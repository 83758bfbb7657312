/*
 * Bridges SQLite's C callback to a C++ row test. Each connection's slot is registered as the SQL
 * function's user data and points at the innermost filter, which links back to the one it
 * replaced. A call looks up that filter, wraps the raw arguments and returns its verdict; an
 * exception is parked in the filter until the caller asks for it.
 */
#include "core/store/SQLiteRowFilter.h"

#include "core/store/SQLiteDatabase.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"

#include <sqlite3.h>

namespace corvelane {

struct SQLiteRowFilterSlot {
    SQLiteRowFilter* current = nullptr;

    static void call(sqlite3_context* context, int count, sqlite3_value** values) {
        auto* slot = static_cast<SQLiteRowFilterSlot*>(sqlite3_user_data(context));
        // Looked up on every call, so the filter in scope while the statement steps answers, not
        // the one present when it was prepared.
        SQLiteRowFilter* filter = slot->current;
        if (filter == nullptr) {
            sqlite3_result_error(context, "No row filter is in scope.", -1);
            return;
        }
        try {
            sqlite3_result_int(context, filter->test_(SQLiteArguments(values, count)) ? 1 : 0);
        } catch (...) {
            // An exception must not unwind through SQLite's C frames, so it is kept here and
            // SQLite gets a plain error.
            filter->failure_ = std::current_exception();
            sqlite3_result_error(context, "The row filter failed.", -1);
        }
    }

    static void destroy(void* slot) { delete static_cast<SQLiteRowFilterSlot*>(slot); }
};

SQLiteRowFilterSlot* installRowFilterFunction(sqlite3* handle) {
    auto* slot = new SQLiteRowFilterSlot;
    // On failure SQLite calls destroy itself, so the slot is not leaked.
    int result = sqlite3_create_function_v2(handle, "corvelane_row_filter", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                            slot, &SQLiteRowFilterSlot::call, nullptr, nullptr,
                                            &SQLiteRowFilterSlot::destroy);
    if (result != SQLITE_OK) throw SQLiteTaskStoreError::sqlite(sqlite3_errmsg(handle), sqlite3_extended_errcode(handle));
    return slot;
}

SQLiteRowFilter::SQLiteRowFilter(SQLiteDatabase& database, Test test)
    : slot_(database.rowFilterSlot()), test_(std::move(test)), previous_(slot_.current) {
    slot_.current = this;
}

// Filters on one connection must end in reverse order of creation, or the slot would point at the
// wrong one.
SQLiteRowFilter::~SQLiteRowFilter() { slot_.current = previous_; }

void SQLiteRowFilter::rethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
}

bool SQLiteArguments::columnIsNull(int index) const { return sqlite3_value_type(values_[index]) == SQLITE_NULL; }

std::optional<std::string_view> SQLiteArguments::columnBytes(int index) const {
    const auto* bytes = sqlite3_value_text(values_[index]);
    if (bytes == nullptr) return std::nullopt;
    // Asked for after the text call, which may convert the value and so change its byte count. The
    // view borrows SQLite's memory and must not be kept beyond the call.
    const int length = sqlite3_value_bytes(values_[index]);
    return std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

std::int64_t SQLiteArguments::columnInt64(int index) const { return sqlite3_value_int64(values_[index]); }

double SQLiteArguments::columnDouble(int index) const { return sqlite3_value_double(values_[index]); }

}  // namespace corvelane
