/*
 * Sorts a caught exception by rethrowing it and looking at its type, and for store errors at the
 * SQLite result code as well.
 */
#include "core/services/RemoteChangeFailure.h"

#include "core/store/SQLiteTaskStoreError.h"

#include <sqlite3.h>

#include <new>

namespace corvelane {

bool isPassingSQLiteResult(int resultCode) {
    // The low byte of an extended result code is its primary code: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, SQLITE_BUSY.
    switch (resultCode & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

RemoteChangeFailure classifyRemoteChangeFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SQLiteTaskStoreError& storeError) {
        return storeError.errorCase() == SQLiteTaskStoreError::Case::sqlite &&
                       isPassingSQLiteResult(storeError.resultCode())
                   ? RemoteChangeFailure::stopBeforeCursor
                   : RemoteChangeFailure::skipChange;
    } catch (const std::bad_alloc&) {
        return RemoteChangeFailure::stopBeforeCursor;
    } catch (...) {
        // Unknown exceptions count against the change, so they cannot hold the cursor back.
        return RemoteChangeFailure::skipChange;
    }
}

}  // namespace corvelane
