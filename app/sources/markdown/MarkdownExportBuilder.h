// The whole-workspace markdown export: one readable document of counts, the
// tasks as a check list, the notes with their bodies and the external-source
// records. A pure text builder: it reads and writes nothing, never fails and
// writes records in the order given, times exactly as stored.
// Stateless; any thread.
#pragma once

#include "core/store/Records.h"

#include <string>
#include <vector>

namespace corvelane::MarkdownExportBuilder {

std::string build(const std::vector<TaskRecord>& tasks, const std::vector<NoteRecord>& notes,
                  const std::vector<CustomerRecord>& customers, const std::vector<MessageRecord>& messages,
                  const std::vector<AttachmentRecord>& attachments, const std::string& exportedAt);

// A byte count in decimal units (1000 bytes a kilobyte), as the file
// managers of the desktop print it.
std::string formatFileSize(std::int64_t bytes);

}  // namespace corvelane::MarkdownExportBuilder
