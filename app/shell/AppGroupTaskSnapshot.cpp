/*
 * Writes store tasks into one JSON document and reads such a document back. The writer serialises
 * everything in memory before it touches the disk, then hands the bytes to AtomicFile. The reader
 * looks up the same keys after a bounded parse and gives back a full snapshot or nothing, so a key
 * must change on both sides together.
 */
#include "app/shell/AppGroupTaskSnapshot.h"

#include "platform/AtomicFile.h"
#include "platform/BoundedJSON.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace corvelane {

void AppGroupSnapshotWriter::write(const std::vector<TaskRecord>& tasks, const std::string& workspaceId,
                                   const std::string& generatedAt) const {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const auto& task : tasks) {
        nlohmann::ordered_json entry{{"id", task.id}, {"title", task.title}, {"status", toRawValue(task.status)}};
        if (task.dueAt) entry["dueAt"] = *task.dueAt;
        entries.push_back(std::move(entry));
    }
    nlohmann::ordered_json document{{"generatedAt", generatedAt}, {"workspaceId", workspaceId}, {"tasks", entries}};
    // Throws on text that is not UTF-8 before the folder is created, so a failed encoding leaves
    // no trace on disk.
    const std::string bytes = document.dump();
    std::filesystem::create_directories(url.parent_path());
    AtomicFile::replace(url, bytes);
}

std::optional<AppGroupTaskSnapshot> AppGroupSnapshotReader::read() const noexcept {
    try {
        std::ifstream file(url, std::ios::binary);
        if (!file) return std::nullopt;
        std::ostringstream bytes;
        bytes << file.rdbuf();
        auto read = readBoundedJSON(bytes.str());
        if (!read.ok()) return std::nullopt;
        const auto& document = read.value;
        AppGroupTaskSnapshot snapshot;
        snapshot.generatedAt = document.at("generatedAt").get<std::string>();
        snapshot.workspaceId = document.at("workspaceId").get<std::string>();
        for (const auto& entry : document.at("tasks")) {
            AppGroupTaskSnapshot::TaskSnapshot task;
            task.id = entry.at("id").get<std::string>();
            task.title = entry.at("title").get<std::string>();
            const auto status = taskStatusFromRawValue(entry.at("status").get<std::string>());
            // One unknown status refuses the whole document, not just its task, so a caller does
            // not get a silently shortened list.
            if (!status) return std::nullopt;
            task.status = *status;
            if (auto due = entry.find("dueAt"); due != entry.end() && !due->is_null()) {
                task.dueAt = due->get<std::string>();
            }
            snapshot.tasks.push_back(std::move(task));
        }
        return snapshot;
    } catch (...) {
        // The method is noexcept, so a missing key or a wrong type thrown by at() or get() has to
        // end here or the program would terminate.
        return std::nullopt;
    }
}

}  // namespace corvelane
