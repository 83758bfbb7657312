// WriteGateway: the one path through which user writes reach the store. Each
// operation is one store transaction holding the row change, its audit row,
// its pending outbox row and, for tasks, its history rows, so a change is
// recorded everywhere or nowhere. Checks that need no database run before the
// transaction begins; the current time is read once per operation from the
// clock and used for every time the operation writes.
//
// The gateway keeps no state besides the store it writes through (held
// strongly) and its clock: no cache, no lock, no statement between calls. It
// runs on its owner's thread, which serialises all use of the store.
//
// Operations are declared here by area and defined in one file per area
// (WriteGateway.cpp holds the construction and the shared write pattern).
#pragma once

#include "core/store/Clock.h"
#include "core/store/Records.h"
#include "core/store/SQLiteTaskStore.h"

#include <memory>
#include <optional>
#include <string>

namespace corvelane {

class WriteGateway {
public:
    // Stored in `source_ref` when a task is created without a source reference.
    static constexpr const char* kDefaultSourceRef = "Corvelane macOS";

    WriteGateway(std::shared_ptr<SQLiteTaskStore> store, std::shared_ptr<const CorvelaneClock> clock);

    SQLiteTaskStore& store() const { return *store_; }
    const CorvelaneClock& clock() const { return *clock_; }

    // ---- Task creation (WriteGatewayTaskCreation.cpp) ---------------------
    // Trims the title (invalidTaskTitle when nothing is left, before any
    // write) and creates an open task at revision 0 with a new "tsk_" id,
    // ensuring its workspace row, with one "created" history row, a "create"
    // audit row and a pending "create" outbox row. `source` is stored as
    // given; `fields` (its title aside) is copied unchecked. Inside an outer
    // transaction it only nests.
    TaskRecord createTask(const std::string& title, const std::string& workspaceId, const std::string& source,
                          const std::optional<std::string>& sourceRef = std::nullopt,
                          const std::optional<TaskFields>& fields = std::nullopt);

private:
    // ---- Shared write pattern of task writes (WriteGateway.cpp) ----------
    // The outbox says "create" and "delete" as the write does and "update"
    // for every other word; the audit row keeps the write's own word.
    static std::string outboxOperation(const std::string& operation);
    // Creation and the manual reorder audit first; other task writes queue
    // their outbox row first.
    enum class RecordOrder { auditFirst, outboxFirst };
    // The audit and outbox rows of one task write, with the task's payload.
    void recordTaskWrite(const TaskRecord& task, const std::string& operation, const std::string& now,
                         RecordOrder order);

    std::shared_ptr<SQLiteTaskStore> store_;
    std::shared_ptr<const CorvelaneClock> clock_;
};

}  // namespace corvelane
