// TaskSourceCatalog: what the application knows about each task source key
// (where a task comes from): its label and symbol for the interface, which
// local changes its tasks accept, and the two fixed sets of sources whose
// tasks and notes may be changed locally (those two live in the base layer,
// core/base/TaskSourceSets.h, which this header brings along).
//
// A namespace of pure lookups with no state besides the two sets, which are
// built once on first use (safe against concurrent first use) and never
// change. Any thread.
#pragma once

#include "core/base/TaskSourceSets.h"

#include <string>

namespace corvelane {

struct TaskSourceCapabilities {
    std::string key;  // the key asked for, unchanged
    std::string label;
    std::string icon;  // a system symbol name
    bool isReadOnly = true;
    bool supportsCompletion = false;
    bool supportsFieldEdits = false;
    bool supportsNoteLinks = false;

    // "只读" for read-only sources, else "可编辑".
    std::string capabilityLabel() const;
    bool operator==(const TaskSourceCapabilities&) const = default;
};

namespace TaskSourceCatalog {

// Exact, case-sensitive match on the known keys; any other key is read-only
// and labelled by itself ("未知来源" when empty). Never fails.
TaskSourceCapabilities capabilities(const std::string& key);

}  // namespace TaskSourceCatalog

}  // namespace corvelane
