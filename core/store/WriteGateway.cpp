#include "core/store/WriteGateway.h"

#include "core/store/SyncPayloads.h"

#include <stdexcept>

namespace corvelane {

WriteGateway::WriteGateway(std::shared_ptr<SQLiteTaskStore> store, std::shared_ptr<const CorvelaneClock> clock,
                           std::shared_ptr<const NoteWriteHooks> noteHooks)
    : store_(std::move(store)), clock_(std::move(clock)), noteHooks_(std::move(noteHooks)) {
    if (!store_ || !clock_ || !noteHooks_) {
        throw std::invalid_argument("WriteGateway needs a store, a clock and note write hooks.");
    }
}

std::string WriteGateway::outboxOperation(const std::string& operation) {
    if (operation == "create" || operation == "delete") return operation;
    return "update";
}

void WriteGateway::recordTaskWrite(const TaskRecord& task, const std::string& operation, const std::string& now,
                                   RecordOrder order) {
    SQLiteTaskStore::Change change{task.workspaceId, "task", task.id, outboxOperation(operation), operation};
    // A creation records the row its own transaction has just inserted,
    // which holds no server sequence yet: no need to look for one.
    change.mayHaveServerSequence = operation != "create";
    // The payload written straight as its canonical text (the same bytes as
    // the canonical form of syncPayload), without building the object first.
    store_->recordChangeText(change, syncPayloadText(task), now,
                             order == RecordOrder::auditFirst ? SQLiteTaskStore::ChangeOrder::auditFirst
                                                              : SQLiteTaskStore::ChangeOrder::outboxFirst);
}

}  // namespace corvelane
