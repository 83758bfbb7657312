// IngestGateway: the capture entry used by the system shortcut that creates a
// task from a line of text. It only forwards to its write gateway, creating a
// task of source "local" with the default source reference; it keeps no
// other state and runs on the thread of the gateway's owner.
#pragma once

#include "core/store/WriteGateway.h"

#include <memory>
#include <string>

namespace corvelane {

class IngestGateway {
public:
    explicit IngestGateway(std::shared_ptr<WriteGateway> writeGateway);

    // Throws invalidTaskTitle when the text is blank.
    TaskRecord captureTask(const std::string& text, const std::string& workspaceId);

private:
    std::shared_ptr<WriteGateway> writeGateway_;
};

}  // namespace corvelane
