#include "app/bridge/MarkdownExportPreview.h"

#include "app/bridge/StoreReadTransaction.h"
#include "app/sources/markdown/MarkdownExportBuilder.h"
#include "core/store/SQLiteTaskStore.h"

namespace corvelane {

MarkdownExportRecords readMarkdownExportRecords(SQLiteTaskStore& store, const std::string& workspaceId) {
    // A write between two of the lists would export a task its note no
    // longer mentions, or the other way round.
    StoreReadTransaction reading(store);
    MarkdownExportRecords records;
    records.tasks = store.listTasks(workspaceId, true);
    records.notes = store.listNotes(workspaceId, true);
    records.customers = store.listCustomers(workspaceId, true);
    records.messages = store.listMessages(workspaceId, std::nullopt, true);
    reading.finish();
    return records;
}

nlohmann::json markdownExportPreview(const MarkdownExportRecords& records, const std::string& exportedAt) {
    std::string content = MarkdownExportBuilder::build(records.tasks, records.notes, records.customers,
                                                       records.messages, {}, exportedAt);
    return nlohmann::json{
        {"files", nlohmann::json::array({{{"path", kMarkdownExportFileName}, {"content", std::move(content)}}})}};
}

nlohmann::json previewMarkdownExport(SQLiteTaskStore& store, const std::string& workspaceId,
                                     const CorvelaneClock& clock) {
    return markdownExportPreview(readMarkdownExportRecords(store, workspaceId), clock.nowISO8601());
}

}  // namespace corvelane
