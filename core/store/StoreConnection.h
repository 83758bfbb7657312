// StoreConnection: the raw connection of a store, for the store's own files
// and for tests that set up or inspect rows directly.
//
// Product code outside core/store never includes this header (the SQL write
// scan refuses it): it reads through SQLiteTaskStore::reads() and writes
// through the store's operations, which record their change.
#pragma once

#include "core/store/SQLiteTaskStore.h"

namespace corvelane {

class StoreConnection {
public:
    static SQLiteDatabase& of(SQLiteTaskStore& store) { return *store.database_; }
};

}  // namespace corvelane
