/*
 * Holds the source keys in function-local static sets handed out by const reference; the sets
 * overlap only partly, so "flomo" can be archived but not field-edited, and "local-event" the
 * reverse.
 */
#include "core/base/TaskSourceSets.h"

namespace corvelane::TaskSourceCatalog {

const std::set<std::string>& locallyArchivableSources() {
    static const std::set<std::string> sources = {"local",  "obsidian",     "obsidian-thino",
                                                  "flomo", "task-context", "md-calendar"};
    return sources;
}

const std::set<std::string>& fieldEditableSources() {
    static const std::set<std::string> sources = {"local", "local-event", "md-calendar"};
    return sources;
}

}  // namespace corvelane::TaskSourceCatalog
