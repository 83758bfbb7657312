#include "app/bridge/StoreReadTransaction.h"

#include "core/store/SQLiteTaskStore.h"

#include <sqlite3.h>

namespace corvelane {

StoreReadTransaction::StoreReadTransaction(SQLiteTaskStore& store) : store_(store) {
    auto& db = store_.database();
    if (store_.transactionDepth() != 0 || sqlite3_get_autocommit(db.handle()) == 0) return;
    db.execute("begin deferred;");
    open_ = true;
}

void StoreReadTransaction::finish() {
    if (!open_) return;
    open_ = false;
    store_.database().execute("commit;");
}

StoreReadTransaction::~StoreReadTransaction() {
    if (!open_) return;
    // A read-only transaction has nothing to lose; this only releases it.
    sqlite3_exec(store_.database().handle(), "rollback;", nullptr, nullptr, nullptr);
}

}  // namespace corvelane
