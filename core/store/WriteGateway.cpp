#include "core/store/WriteGateway.h"

#include "core/store/SyncPayloads.h"

#include <stdexcept>

namespace corvelane {

WriteGateway::WriteGateway(std::shared_ptr<SQLiteTaskStore> store, std::shared_ptr<const CorvelaneClock> clock)
    : store_(std::move(store)), clock_(std::move(clock)) {
    if (!store_ || !clock_) throw std::invalid_argument("WriteGateway needs a store and a clock.");
}

std::string WriteGateway::outboxOperation(const std::string& operation) {
    if (operation == "create" || operation == "delete") return operation;
    return "update";
}

void WriteGateway::recordTaskWrite(const TaskRecord& task, const std::string& operation, const std::string& now,
                                   RecordOrder order) {
    nlohmann::json payload = syncPayload(task);
    auto audit = [&] { store_->recordAudit(task.workspaceId, "task", task.id, operation, payload, now, "local_user"); };
    auto outbox = [&] {
        store_->enqueueOutbox(task.workspaceId, "task", task.id, outboxOperation(operation), payload, now);
    };
    if (order == RecordOrder::auditFirst) {
        audit();
        outbox();
    } else {
        outbox();
        audit();
    }
}

}  // namespace corvelane
