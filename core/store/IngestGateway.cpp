/*
 * Hands captured text to one shared write gateway; the constructor refuses a null pointer, so
 * captureTask can use it unchecked and its exceptions reach the caller.
 */
#include "core/store/IngestGateway.h"

#include <stdexcept>

namespace corvelane {

IngestGateway::IngestGateway(std::shared_ptr<WriteGateway> writeGateway) : writeGateway_(std::move(writeGateway)) {
    if (!writeGateway_) throw std::invalid_argument("IngestGateway needs a write gateway.");
}

TaskRecord IngestGateway::captureTask(const std::string& text, const std::string& workspaceId) {
    return writeGateway_->createTask(text, workspaceId, "local");
}

}  // namespace corvelane
