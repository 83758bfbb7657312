// What one maintenance pass of the store did: the rows it pruned and the
// state of the write-ahead log it found. A plain value; any thread.
//
// `walBytes` is measured after the deletes and before any checkpoint, so it
// tells how large the log had grown, not how large it is afterwards.
#pragma once

#include <cstdint>

namespace corvelane {

struct StoreMaintenanceResult {
    std::int64_t auditDeleted = 0;   // by the age step and the cap step together
    std::int64_t outboxDeleted = 0;  // finished deliveries past their retention
    std::int64_t walBytes = 0;       // 0 when there is no log file
    bool walCheckpointed = false;    // walBytes exceeded the threshold

    bool operator==(const StoreMaintenanceResult&) const = default;
};

}  // namespace corvelane
