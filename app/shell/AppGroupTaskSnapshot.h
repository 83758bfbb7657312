// A small file format for a workspace's tasks in the shared app-group
// container: the workspace, a generation stamp and one entry per task (id,
// title, status, due time as the store keeps it). The writer turns store
// records into the document unfiltered and replaces the file at the caller's
// path atomically, creating its folder; every failure (encoding, folder,
// write) passes on and leaves an earlier file as it was. The reader gives the
// document back or nothing: it never fails. Neither the application nor the
// widget uses this file (they share the Today snapshot); it is offered as the
// core's format. Plain values; any thread.
#pragma once

#include "core/store/Records.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

struct AppGroupTaskSnapshot {
    struct TaskSnapshot {
        std::string id;
        std::string title;
        TaskStatus status = TaskStatus::open;
        std::optional<std::string> dueAt;  // key left out when absent
        bool operator==(const TaskSnapshot&) const = default;
    };

    std::string generatedAt;
    std::string workspaceId;
    std::vector<TaskSnapshot> tasks;
    bool operator==(const AppGroupTaskSnapshot&) const = default;
};

struct AppGroupSnapshotWriter {
    std::filesystem::path url;

    // Throws nlohmann::json::exception for a text that is not UTF-8 and
    // std::filesystem::filesystem_error for the folder or the file.
    void write(const std::vector<TaskRecord>& tasks, const std::string& workspaceId,
               const std::string& generatedAt) const;
};

struct AppGroupSnapshotReader {
    std::filesystem::path url;

    std::optional<AppGroupTaskSnapshot> read() const noexcept;
};

}  // namespace corvelane
