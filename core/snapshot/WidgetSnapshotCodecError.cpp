#include "core/snapshot/WidgetSnapshotCodecError.h"

namespace corvelane {

WidgetSnapshotCodecError::WidgetSnapshotCodecError(Case errorCase, std::string payload)
    : case_(errorCase), payload_(std::move(payload)) {
    // The payload is always one of the record's own field names, plain ASCII
    // with nothing to escape.
    text_ = std::string(caseName(case_)) + "(\"" + payload_ + "\")";
}

const char* WidgetSnapshotCodecError::caseName(Case errorCase) {
    switch (errorCase) {
        case Case::invalidUTF8: return "invalidUTF8";
    }
    return "invalidUTF8";
}

}  // namespace corvelane
