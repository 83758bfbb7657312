// The page's markdown folder work: the export preview, the folder read for
// import and the two writes. The page cannot touch the file system, so these
// database channels do it on its behalf, on the database queue.
#include "app/bridge/DatabaseChannelTable.h"
#include "app/bridge/MarkdownExportPreview.h"
#include "app/bridge/MarkdownFiles.h"
#include "app/bridge/PayloadReaders.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/WriteGateway.h"

namespace corvelane {

namespace {

using Json = nlohmann::json;

Json preview(BridgeStoreContext& context, const std::string&, const Json&) {
    return previewMarkdownExport(context.store, context.workspaceId, context.gateway.clock());
}

// "path" is read from the payload as the page sends it, not from "input".
Json readFolder(BridgeStoreContext&, const std::string&, const Json& payload) {
    auto path = payload.is_object() ? payload.find("path") : payload.end();
    // A number would name a folder relative to wherever the program runs.
    if (path != payload.end() && !path->is_null() && !path->is_string()) {
        throw SQLiteTaskStoreError::invalidField("path");
    }
    return readMarkdownDirectory(BridgePayload::path(payload, "path"));
}

Json writeFiles(BridgeStoreContext&, const std::string&, const Json& payload) {
    return writeMarkdownFiles(BridgePayload::inputPayload(payload));
}

Json writeExport(BridgeStoreContext& context, const std::string&, const Json& payload) {
    Json request = BridgePayload::inputPayload(payload);
    // Refused before the whole workspace is read for nothing.
    markdownTargetDir(request);
    request["files"] = previewMarkdownExport(context.store, context.workspaceId, context.gateway.clock())["files"];
    return writeMarkdownFiles(request);
}

}  // namespace

void addMarkdownFileChannels(DatabaseChannelTable& table) {
    table.add("preview_database_markdown_export", preview);
    table.add("read_markdown_directory_for_import", readFolder);
    table.add("write_markdown_export_to_directory", writeFiles);
    table.add("write_database_markdown_export_to_directory", writeExport);
}

}  // namespace corvelane
