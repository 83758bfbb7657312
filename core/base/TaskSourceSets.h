// The two fixed sets of task source keys whose tasks and notes may be changed
// locally: the part of the task source catalogue that the store's writes
// check against, kept below the store so that every layer reads the same
// sets (the catalogue's labels and symbols stay with the services).
//
// Built once on first use (safe against concurrent first use) and never
// changed afterwards. Any thread.
#pragma once

#include <set>
#include <string>

namespace corvelane::TaskSourceCatalog {

// Sources whose tasks and notes may be archived and restored locally.
const std::set<std::string>& locallyArchivableSources();
// Sources whose tasks' fields and reminder settings may be edited locally.
const std::set<std::string>& fieldEditableSources();

}  // namespace corvelane::TaskSourceCatalog
