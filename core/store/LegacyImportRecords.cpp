/*
 * Counts a batch's tasks and notes without a deletion time by scanning the list on each call; the
 * archived counts are the remainder, so both always add up.
 */
#include "core/store/LegacyImportRecords.h"

#include <algorithm>

namespace corvelane {

std::size_t LegacyImportBatch::activeTaskCount() const {
    return static_cast<std::size_t>(
        std::count_if(tasks.begin(), tasks.end(), [](const LegacyTaskImport& task) { return !task.deletedAt; }));
}

std::size_t LegacyImportBatch::activeNoteCount() const {
    return static_cast<std::size_t>(
        std::count_if(notes.begin(), notes.end(), [](const LegacyNoteImport& note) { return !note.deletedAt; }));
}

}  // namespace corvelane
