/*
 * Keeps in `open_` whether beginDeferredRead started a transaction, so finish and the destructor
 * end it at most once and otherwise do nothing.
 */
#include "app/bridge/StoreReadTransaction.h"

#include "core/store/SQLiteTaskStore.h"

namespace corvelane {

StoreReadTransaction::StoreReadTransaction(SQLiteTaskStore& store) : store_(store) {
    open_ = store_.beginDeferredRead();
}

void StoreReadTransaction::finish() {
    if (!open_) return;
    open_ = false;
    store_.commitDeferredRead();
}

StoreReadTransaction::~StoreReadTransaction() {
    if (!open_) return;
    store_.rollbackDeferredRead();
}

}  // namespace corvelane
