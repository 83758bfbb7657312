#include "core/base/CanonicalJSON.h"
#include "core/store/StoreConnection.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/SyncPayloads.h"
#include "core/store/WriteGateway.h"

#include <cmath>

namespace corvelane {

std::vector<TaskRecord> WriteGateway::setTasksManualOrders(const std::vector<ManualOrder>& orders,
                                                           const std::string& workspaceId) {
    if (orders.empty()) return {};
    // An order that JSON cannot carry would only fail later, as a bare
    // encoding error of the audit row.
    for (const auto& entry : orders) {
        if (!std::isfinite(entry.order)) throw SQLiteTaskStoreError::invalidField("manual_order");
    }
    const std::string now = clock_->nowISO8601();
    return store_->transaction([&] {
        auto& db = StoreConnection::of(*store_);
        for (const auto& entry : orders) {
            db.run("update tasks set manual_order=?, updated_at=?, revision=revision+1 where id=? and "
                   "workspace_id=? and deleted_at is null;",
                   {entry.order, now, entry.taskId, workspaceId});
        }
        std::vector<TaskRecord> tasks;
        tasks.reserve(orders.size());
        for (const auto& entry : orders) tasks.push_back(store_->task(entry.taskId, workspaceId));

        nlohmann::json list = nlohmann::json::array();
        for (const auto& entry : orders) list.push_back({{"id", entry.taskId}, {"manual_order", entry.order}});
        // One audit row for the whole reorder, paired with the first task's
        // outbox row; the other tasks get outbox rows only.
        store_->recordChange({workspaceId, "task", tasks.front().id, "update", "reorder"}, syncPayload(tasks.front()),
                             {{"orders", list}}, now, SQLiteTaskStore::ChangeOrder::auditFirst);
        for (std::size_t i = 1; i < tasks.size(); ++i) {
            store_->enqueueOutbox(workspaceId, "task", tasks[i].id, "update", syncPayload(tasks[i]), now);
        }
        return tasks;
    });
}

}  // namespace corvelane
