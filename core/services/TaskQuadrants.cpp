/*
 * Lists, sets and removes the quadrant placement of tasks, one workspace at a time. A set checks
 * its input, writes in a transaction and picks its answer out of the list function's result, while
 * a removal answers from its arguments.
 */
#include "core/services/TaskQuadrants.h"

#include "core/store/InterfaceRowWrites.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"

namespace corvelane {

std::vector<nlohmann::ordered_json> listReactTaskQuadrants(SQLiteTaskStore& store, const std::string& workspaceId) {
    // `manual_order is null` is 0 for ordered rows and 1 for the others, so within a quadrant the
    // orders 2, NULL, 1 come out as 1, 2, NULL; without it SQLite would put NULL first.
    auto s = store.reads().prepare(
        "select task_id,workspace_id,quadrant,manual_order,created_at,updated_at,deleted_at,revision from "
        "task_quadrants where workspace_id=? and deleted_at is null order by quadrant,manual_order is "
        "null,manual_order,updated_at,task_id;",
        {workspaceId});
    std::vector<nlohmann::ordered_json> rows;
    while (s.step()) {
        // ordered_json keeps the keys in the order they are added here.
        nlohmann::ordered_json row;
        row["task_id"] = s.text(0);
        row["workspace_id"] = s.text(1);
        row["quadrant"] = s.text(2);
        row["manual_order"] = s.real(3);
        row["created_at"] = s.text(4);
        row["updated_at"] = s.text(5);
        auto deletedAt = s.optionalText(6);
        row["deleted_at"] = deletedAt ? nlohmann::ordered_json(*deletedAt) : nlohmann::ordered_json(nullptr);
        row["revision"] = s.int64(7);
        rows.push_back(std::move(row));
    }
    return rows;
}

nlohmann::ordered_json setReactTaskQuadrant(SQLiteTaskStore& store, const std::string& taskId,
                                            const std::string& quadrant, std::optional<double> manualOrder,
                                            const std::string& workspaceId, const CorvelaneClock& clock) {
    // An exact, lower-case match, tested before the database is touched.
    if (quadrant != "q1" && quadrant != "q2" && quadrant != "q3" && quadrant != "q4") {
        throw SQLiteTaskStoreError::invalidField("quadrant");
    }
    // The same rows as the task list with archived tasks: live or soft-deleted, never purged.
    if (store.reads().int64("select count(*) from tasks where id = ? and workspace_id = ? and purged_at is null;",
                               {taskId, workspaceId}) == 0) {
        throw SQLiteTaskStoreError::invalidField("task_id");
    }
    const std::string now = clock.nowISO8601();
    store.transaction([&] { upsertTaskQuadrant(store, taskId, quadrant, manualOrder, workspaceId, now); });
    // Reading back gives stored values, such as the revision, that the arguments do not hold. An
    // empty object is returned if the task is not among the listed rows.
    for (auto& row : listReactTaskQuadrants(store, workspaceId)) {
        if (row["task_id"] == taskId) return row;
    }
    return nlohmann::ordered_json::object();
}

nlohmann::ordered_json removeReactTaskQuadrant(SQLiteTaskStore& store, const std::string& taskId,
                                               const std::string& workspaceId, const CorvelaneClock& clock) {
    const std::string now = clock.nowISO8601();
    // Neither task nor placement is checked first, and the reply does not tell whether there was a
    // row to remove.
    softDeleteTaskQuadrant(store, taskId, workspaceId, now);
    nlohmann::ordered_json reply;
    reply["task_id"] = taskId;
    reply["workspace_id"] = workspaceId;
    reply["deleted_at"] = now;
    return reply;
}

}  // namespace corvelane
