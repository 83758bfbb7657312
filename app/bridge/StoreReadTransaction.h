// One read transaction over a store's connection, for a reader that needs
// several reads to see one state of the file. It is deferred: in WAL mode it
// takes no lock that keeps other connections from writing, and its view is
// fixed at the first read. Inside a transaction the caller already holds it
// does nothing. No write may run while it is open (the store's own
// transactions begin "immediate" and would fail).
//
// Used on the store's owning thread only.
#pragma once

namespace corvelane {

class SQLiteTaskStore;

class StoreReadTransaction {
public:
    explicit StoreReadTransaction(SQLiteTaskStore& store);
    // Ends the transaction; a failure to end it is the store's error.
    void finish();
    // Rolls back when `finish` was not reached; never throws.
    ~StoreReadTransaction();
    StoreReadTransaction(const StoreReadTransaction&) = delete;
    StoreReadTransaction& operator=(const StoreReadTransaction&) = delete;

private:
    SQLiteTaskStore& store_;
    bool open_ = false;
};

}  // namespace corvelane
