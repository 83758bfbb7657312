// The whole-workspace markdown export as the page previews and writes it:
// every task, note, customer and message of the workspace, archived ones
// included, in one document named "Corvelane Export.md".
//
// Reads run on the store's owning thread (the bridge's database queue) and
// see one state of the file; building is a pure function.
#pragma once

#include "core/base/Clock.h"
#include "core/store/Records.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace corvelane {

class SQLiteTaskStore;

inline constexpr const char* kMarkdownExportFileName = "Corvelane Export.md";

struct MarkdownExportRecords {
    std::vector<TaskRecord> tasks;
    std::vector<NoteRecord> notes;
    std::vector<CustomerRecord> customers;
    std::vector<MessageRecord> messages;
};

// The four lists in one read transaction; the store's error on failure.
MarkdownExportRecords readMarkdownExportRecords(SQLiteTaskStore& store, const std::string& workspaceId);

// {"files": [{"path": "Corvelane Export.md", "content": the document}]};
// `exportedAt` is the UTC time text printed in the document.
nlohmann::json markdownExportPreview(const MarkdownExportRecords& records, const std::string& exportedAt);

// Both of the above, dated now.
nlohmann::json previewMarkdownExport(SQLiteTaskStore& store, const std::string& workspaceId,
                                     const CorvelaneClock& clock);

}  // namespace corvelane
