// The in-memory form of an import: the rows of an older version's database,
// or of an import document sent by the interface, as plain records grouped in
// one `LegacyImportBatch`. Nothing here touches a database; the reader fills a
// batch and the migration commit writes it.
//
// Records are values compared field by field. "Absent" (std::nullopt) and the
// empty text stay different: the reader gives absent for SQL NULL in optional
// columns and the empty text for NULL in required ones. Graph rows (tags, tag
// attachments, links) travel as a column-name-to-JSON map, because the store
// writes them through one generic, column-list-driven insert.
//
// Plain values; any thread.
#pragma once

#include "core/base/JSONValue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

struct LegacyTaskImport {
    std::string id;
    std::string title;
    std::string status;
    std::string source;
    std::string sourceRef;
    std::string createdAt;
    std::string updatedAt;
    std::optional<std::string> completedAt;
    std::optional<std::string> deletedAt;
    std::int64_t revision = 0;
    std::optional<std::string> description;
    std::optional<std::string> priority;
    std::optional<std::string> startAt;
    std::optional<std::string> scheduledAt;
    std::optional<std::string> dueAt;
    std::optional<std::string> recurrence;
    std::optional<std::string> parentId;
    std::optional<std::string> externalId;
    bool operator==(const LegacyTaskImport&) const = default;
};

struct LegacyNoteImport {
    std::string id;
    std::string title;
    std::string bodyMarkdown;
    std::string source;
    std::string createdAt;
    std::string updatedAt;
    std::optional<std::string> deletedAt;
    std::int64_t revision = 0;
    bool operator==(const LegacyNoteImport&) const = default;
};

struct LegacyCustomerImport {
    std::optional<std::string> id;
    std::optional<std::string> displayName;
    std::optional<std::string> company;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> source;
    std::optional<std::string> externalId;
    std::optional<std::string> sourceRef;
    std::optional<std::string> createdAt;
    std::optional<std::string> updatedAt;
    std::optional<std::string> deletedAt;
    std::int64_t revision = 0;
    bool operator==(const LegacyCustomerImport&) const = default;
};

struct LegacyMessageImport {
    std::optional<std::string> id;
    std::optional<std::string> customerId;
    std::optional<std::string> conversationId;
    std::optional<std::string> source;
    std::optional<std::string> externalId;
    std::optional<std::string> senderType;
    std::optional<std::string> senderId;
    std::optional<std::string> bodyText;
    std::optional<std::string> bodyJSON;
    std::optional<std::string> sentAt;
    std::optional<std::string> importedAt;
    std::optional<std::string> deletedAt;
    std::int64_t revision = 0;
    bool operator==(const LegacyMessageImport&) const = default;
};

struct LegacyAttachmentImport {
    std::optional<std::string> id;
    std::optional<std::string> ownerType;
    std::optional<std::string> ownerId;
    std::optional<std::string> source;
    std::optional<std::string> externalId;
    std::optional<std::string> fileName;
    std::optional<std::string> mimeType;
    std::optional<std::string> localPath;
    std::optional<std::string> remoteURL;
    std::optional<std::int64_t> sizeBytes;
    std::optional<std::string> createdAt;
    std::optional<std::string> updatedAt;
    std::optional<std::string> deletedAt;
    std::int64_t revision = 0;
    bool operator==(const LegacyAttachmentImport&) const = default;
};

// One row of "tags", "entity_tags" or "links": column name to JSON value.
struct LegacyGraphImport {
    std::string table;
    JSONValue::Object payload;
    bool operator==(const LegacyGraphImport&) const = default;
};

struct LegacyImportBatch {
    std::vector<LegacyTaskImport> tasks;
    std::vector<LegacyNoteImport> notes;
    std::vector<LegacyCustomerImport> customers;
    std::vector<LegacyMessageImport> messages;
    std::vector<LegacyAttachmentImport> attachments;
    // Tags first, then tag attachments, then links: the commit relies on this
    // order so that attachments and links find the tags they name.
    std::vector<LegacyGraphImport> graph;

    // A row counts as archived whenever `deletedAt` holds any text, even "".
    std::size_t activeTaskCount() const;
    std::size_t archivedTaskCount() const { return tasks.size() - activeTaskCount(); }
    std::size_t activeNoteCount() const;
    std::size_t archivedNoteCount() const { return notes.size() - activeNoteCount(); }

    bool operator==(const LegacyImportBatch&) const = default;
};

}  // namespace corvelane
