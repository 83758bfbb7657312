// The commit of the interface's import document: loosely typed row objects
// are read into a legacy import batch with fixed fallbacks, so that rows the
// interface imports reach the database by the same path (and the same
// checks, duplicate handling, audit and outbox rows) as rows of an older
// version's database.
#include "core/store/SQLiteTaskStore.h"

#include "core/store/LegacyImportRecords.h"
#include "core/store/LegacyMigrationGateway.h"
#include "core/base/CanonicalJSON.h"
#include "platform/BoundedJSON.h"

#include <cmath>
#include <stdexcept>
#include <limits>
#include <utility>
#include <vector>

namespace corvelane {

namespace {

using Json = nlohmann::json;

// Rows come from files the user picks. The conversions below recurse once
// per level of nesting, so a value nested a hundred thousand deep (a few
// hundred kilobytes of brackets) would exhaust the stack and end the
// program. What lies deeper than this many levels reads as null: no graph
// column takes a nested value, and an optional text field keeps a stable
// rendering of the rest.
constexpr std::size_t kMaxNesting = kMaxJSONNesting;

// Whether objects and lists nest deeper than `limit` levels; iterative, so
// the check itself cannot run out of stack.
bool nestsDeeperThan(const Json& value, std::size_t limit) {
    // An explicit stack of nodes and their depths stands in for recursion, with the root at depth
    // 0. With a limit of 2, [[1]] passes because its lists sit at depths 0 and 1, while [[[1]]]
    // has a list at depth 2 and is reported.
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        // Copied out rather than bound by reference, because pop_back destroys the entry before
        // node and depth are used.
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        if (depth >= limit) return true;
        for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

// A copy cut at kMaxNesting levels; recursion is bounded by the cut.
Json cutAtNesting(const Json& value, std::size_t depth = 0) {
    if (!value.is_structured()) return value;
    // The boundary matches nestsDeeperThan: a plain value at this depth was already returned above
    // and stays, while a list or object here becomes null. A value that passes that check would
    // therefore come through unchanged.
    if (depth >= kMaxNesting) return nullptr;
    Json copy = value.is_object() ? Json::object() : Json::array();
    for (auto child = value.begin(); child != value.end(); ++child) {
        if (value.is_object()) {
            copy[child.key()] = cutAtNesting(child.value(), depth + 1);
        } else {
            copy.push_back(cutAtNesting(child.value(), depth + 1));
        }
    }
    return copy;
}

// Returns a pointer into the row, valid only while the row lives and is not modified. A missing
// key gives nullptr, but a key holding JSON null gives a pointer to that null, so callers that
// care must test for both.
const Json* member(const Json& row, const std::string& key) {
    auto found = row.find(key);
    return found == row.end() ? nullptr : &*found;
}

// For required text columns: the fallback replaces a missing key, a null and any value that is not
// a string, so a status of 3 reads as the fallback. An empty string in the row is kept as it is.
std::string legacyText(const Json& row, const std::string& key, const std::string& fallback) {
    const Json* value = member(row, key);
    return value && value->is_string() ? value->get<std::string>() : fallback;
}

// For optional columns, where scalars of other types are turned into text instead of being
// dropped: true becomes "1" and 42 becomes "42". Missing, null and non-finite values read as
// absent.
std::optional<std::string> legacyOptional(const Json& row, const std::string& key) {
    const Json* value = member(row, key);
    if (!value || value->is_null()) return std::nullopt;
    std::string text;
    if (value->is_string()) {
        text = value->get<std::string>();
    } else if (value->is_boolean()) {
        text = value->get<bool>() ? "1" : "0";
    } else if (value->is_number_float() && !std::isfinite(value->get<double>())) {
        return std::nullopt;
    } else if (value->is_discarded() || value->is_binary()) {
        return std::nullopt;
    } else {
        // Numbers in decimal; lists and objects as sorted compact JSON, a
        // stable rendering that reads back.
        text = nestsDeeperThan(*value, kMaxNesting) ? canonicalJSON(cutAtNesting(*value)) : canonicalJSON(*value);
    }
    // Empty text reads as absent, so a row with an empty "deleted_at" counts as active in the
    // batch rather than archived.
    if (text.empty()) return std::nullopt;
    return text;
}

// An optional sign and one or more ASCII digits, within the signed 64-bit range.
std::optional<std::int64_t> parseDecimal(const std::string& text) {
    // The whole text has to match: "+7" gives 7, while an empty text, a lone sign, "1.5" or " 5"
    // gives nothing.
    std::size_t position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    if (position == text.size()) return std::nullopt;
    // Accumulate toward the negative side, which holds one more value.
    std::int64_t value = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    for (; position < text.size(); ++position) {
        char c = text[position];
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. Division truncates toward
        // zero, which gives the exact bound: at value -922337203685477580 a digit 8 is accepted
        // and lands on the minimum, while a digit 9 makes the bound -922337203685477579 and is
        // refused.
        if (value < (kMin + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" is refused here, while
        // the same digits with a minus sign are accepted.
        if (value == kMin) return std::nullopt;
        return -value;
    }
    return value;
}

// The lenient reading used for revisions: it yields a number for every input, with 0 standing for
// missing, null, unreadable or out-of-range values. Use wholeNumber where absent must stay
// distinct from 0.
std::int64_t legacyInt(const Json& row, const std::string& key) {
    const Json* value = member(row, key);
    if (value && value->is_boolean()) return value->get<bool>() ? 1 : 0;
    // The unsigned test has to come before is_number_integer, which is also true for unsigned
    // values; without it a number above the signed maximum would be converted to a wrong signed
    // value.
    if (value && value->is_number_unsigned()) {
        auto number = value->get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? 0
                   : static_cast<std::int64_t>(number);
    }
    if (value && value->is_number_integer()) return value->get<std::int64_t>();
    if (value && value->is_number_float()) {
        // Fractions are dropped toward zero, so 3.9 reads as 3 and -3.9 as -3.
        double number = std::trunc(value->get<double>());
        // A number beyond the 64-bit range (or NaN) has no integer value;
        // it reads as 0, like an overflowing text.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return 0;
        return static_cast<std::int64_t>(number);
    }
    // Strings are parsed as decimal text. Other types reach this line as the empty fallback, which
    // does not parse and so gives 0.
    return parseDecimal(legacyText(row, key, "")).value_or(0);
}

// The strict counterpart of legacyInt: only JSON numbers with a whole value count, so 10.0 gives
// 10, while 10.5, true and the text "10" give absent.
std::optional<std::int64_t> wholeNumber(const Json& row, const std::string& key) {
    const Json* value = member(row, key);
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        double number = value->get<double>();
        // NaN fails the first comparison because it is unequal to itself; infinity equals its own
        // truncation and is caught by the range test instead.
        if (number != std::trunc(number) || !(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

// Does not reject anything: a missing or non-string id, title or timestamp becomes empty text and
// is left for the commit to judge. An id of 42 therefore reads as empty, whereas a parent_id of
// 42, read as optional, becomes "42".
LegacyTaskImport legacyTask(const Json& row) {
    LegacyTaskImport task;
    task.id = legacyText(row, "id", "");
    task.title = legacyText(row, "title", "");
    task.status = legacyText(row, "status", "open");
    task.source = legacyText(row, "source", "import");
    task.sourceRef = legacyText(row, "source_ref", "Import");
    task.createdAt = legacyText(row, "created_at", "");
    task.updatedAt = legacyText(row, "updated_at", "");
    task.completedAt = legacyOptional(row, "completed_at");
    task.deletedAt = legacyOptional(row, "deleted_at");
    task.revision = legacyInt(row, "revision");
    task.description = legacyOptional(row, "description");
    task.priority = legacyOptional(row, "priority");
    task.startAt = legacyOptional(row, "start_at");
    task.scheduledAt = legacyOptional(row, "scheduled_at");
    task.dueAt = legacyOptional(row, "due_at");
    task.recurrence = legacyOptional(row, "recurrence");
    task.parentId = legacyOptional(row, "parent_id");
    task.externalId = legacyOptional(row, "external_id");
    return task;
}

// The body falls back to empty text like the other required columns, so a note without one still
// yields a record.
LegacyNoteImport legacyNote(const Json& row) {
    LegacyNoteImport note;
    note.id = legacyText(row, "id", "");
    note.title = legacyText(row, "title", "");
    note.bodyMarkdown = legacyText(row, "body_markdown", "");
    note.source = legacyText(row, "source", "import");
    note.createdAt = legacyText(row, "created_at", "");
    note.updatedAt = legacyText(row, "updated_at", "");
    note.deletedAt = legacyOptional(row, "deleted_at");
    note.revision = legacyInt(row, "revision");
    return note;
}

// Every text column is optional here, so gaps stay visible as absent and no default source is
// filled in, unlike for tasks and notes.
LegacyCustomerImport legacyCustomer(const Json& row) {
    LegacyCustomerImport customer;
    customer.id = legacyOptional(row, "id");
    customer.displayName = legacyOptional(row, "display_name");
    customer.company = legacyOptional(row, "company");
    customer.phone = legacyOptional(row, "phone");
    customer.email = legacyOptional(row, "email");
    customer.source = legacyOptional(row, "source");
    customer.externalId = legacyOptional(row, "external_id");
    customer.sourceRef = legacyOptional(row, "source_ref");
    customer.createdAt = legacyOptional(row, "created_at");
    customer.updatedAt = legacyOptional(row, "updated_at");
    customer.deletedAt = legacyOptional(row, "deleted_at");
    customer.revision = legacyInt(row, "revision");
    return customer;
}

LegacyMessageImport legacyMessage(const Json& row) {
    LegacyMessageImport message;
    message.id = legacyOptional(row, "id");
    message.customerId = legacyOptional(row, "customer_id");
    message.conversationId = legacyOptional(row, "conversation_id");
    message.source = legacyOptional(row, "source");
    message.externalId = legacyOptional(row, "external_id");
    message.senderType = legacyOptional(row, "sender_type");
    message.senderId = legacyOptional(row, "sender_id");
    message.bodyText = legacyOptional(row, "body_text");
    // The body may arrive as a JSON object as well as text; an object is stored as its sorted
    // compact rendering.
    message.bodyJSON = legacyOptional(row, "body_json");
    message.sentAt = legacyOptional(row, "sent_at");
    message.importedAt = legacyOptional(row, "imported_at");
    message.deletedAt = legacyOptional(row, "deleted_at");
    message.revision = legacyInt(row, "revision");
    return message;
}

LegacyAttachmentImport legacyAttachment(const Json& row) {
    LegacyAttachmentImport attachment;
    attachment.id = legacyOptional(row, "id");
    attachment.ownerType = legacyOptional(row, "owner_type");
    attachment.ownerId = legacyOptional(row, "owner_id");
    attachment.source = legacyOptional(row, "source");
    attachment.externalId = legacyOptional(row, "external_id");
    attachment.fileName = legacyOptional(row, "file_name");
    attachment.mimeType = legacyOptional(row, "mime_type");
    attachment.localPath = legacyOptional(row, "local_path");
    attachment.remoteURL = legacyOptional(row, "remote_url");
    // Uses the strict reader so that an unknown size stays absent instead of becoming a size of 0.
    attachment.sizeBytes = wholeNumber(row, "size_bytes");
    attachment.createdAt = legacyOptional(row, "created_at");
    attachment.updatedAt = legacyOptional(row, "updated_at");
    attachment.deletedAt = legacyOptional(row, "deleted_at");
    attachment.revision = legacyInt(row, "revision");
    return attachment;
}

// The list under `key` when it is a list whose every element is an object;
// anything else counts as no rows at all.
const Json* objectList(const Json& document, const std::string& key) {
    const Json* value = member(document, key);
    if (!value || !value->is_array()) return nullptr;
    for (const auto& element : *value) {
        // One stray element discards the whole list: [{}, 3] gives nullptr, not one row. An empty
        // list passes and gives a non-null pointer.
        if (!element.is_object()) return nullptr;
    }
    return value;
}

// Keeps the document's row order. A missing or refused list gives an empty vector, so the other
// lists are still imported.
template <typename Record, typename Reader>
std::vector<Record> readList(const Json& document, const std::string& key, Reader read) {
    std::vector<Record> records;
    if (const Json* list = objectList(document, key)) {
        for (const auto& row : *list) records.push_back(read(row));
    }
    return records;
}

// Returns the number of rows appended to the batch, which is settled before anything is written. A
// null list adds nothing and counts as 0.
std::int64_t appendGraph(std::vector<LegacyGraphImport>& graph, const Json* list, const std::string& table) {
    if (!list) return 0;
    for (const auto& row : *list) {
        LegacyGraphImport item;
        item.table = table;
        for (auto entry = row.begin(); entry != row.end(); ++entry) {
            const Json& value = entry.value();
            // Values keep their JSON types, and all keys are carried over; importGraph later picks
            // out only the columns it knows. Deep values are cut first because fromParsed
            // recurses.
            item.payload.emplace(entry.key(), nestsDeeperThan(value, kMaxNesting)
                                                  ? JSONValue::fromParsed(cutAtNesting(value))
                                                  : JSONValue::fromParsed(value));
        }
        graph.push_back(std::move(item));
    }
    return static_cast<std::int64_t>(list->size());
}

}  // namespace

// Reads the document into one batch, commits it through MigrationGateway and builds the reply.
// Malformed lists count as empty, while exceptions from the commit pass through to the caller.
nlohmann::ordered_json SQLiteTaskStore::commitReactImportRows(const nlohmann::json& rows,
                                                              const std::string& workspaceId,
                                                              std::shared_ptr<const CorvelaneClock> clock) {
    if (!clock) throw std::invalid_argument("The import needs a clock.");
    // A static object, so that the reference below can bind to it or to the caller's rows without
    // copying the document. Anything but an object is treated as a document with no lists.
    static const Json kEmpty = Json::object();
    const Json& document = rows.is_object() ? rows : kEmpty;

    LegacyImportBatch batch;
    batch.tasks = readList<LegacyTaskImport>(document, "tasks", legacyTask);
    batch.notes = readList<LegacyNoteImport>(document, "notes", legacyNote);
    batch.customers = readList<LegacyCustomerImport>(document, "customers", legacyCustomer);
    batch.messages = readList<LegacyMessageImport>(document, "messages", legacyMessage);
    batch.attachments = readList<LegacyAttachmentImport>(document, "attachments", legacyAttachment);
    const Json* entityTags = objectList(document, "entityTags");
    // The second spelling is tried only when the first is missing or refused; an empty
    // "entityTags" list is accepted and hides "entity_tags".
    if (!entityTags) entityTags = objectList(document, "entity_tags");
    // These three calls fix the graph order the batch requires: importGraph declines a tag
    // attachment whose tag is not yet stored.
    std::int64_t tags = appendGraph(batch.graph, objectList(document, "tags"), "tags");
    std::int64_t attachedTags = appendGraph(batch.graph, entityTags, "entity_tags");
    std::int64_t links = appendGraph(batch.graph, objectList(document, "links"), "links");

    LegacyImportSummary summary = MigrationGateway(*this, std::move(clock)).commit(batch, workspaceId);

    nlohmann::ordered_json reply;
    reply["tasks"] = summary.importedTasks;
    reply["notes"] = summary.importedNotes;
    reply["attachments"] = summary.importedAttachments;
    // The link and tag figures are the row counts of the document, whereas tasks, notes and
    // attachments come from the commit's summary.
    reply["links"] = links;
    reply["tags"] = tags;
    reply["entity_tags"] = attachedTags;
    reply["source_identity_map"] = 0;
    reply["changed_tasks"] = summary.importedTasks;
    reply["changed_notes"] = summary.importedNotes;
    reply["changed_attachments"] = summary.importedAttachments;
    reply["changed_links"] = links;
    reply["changed_tags"] = tags;
    reply["changed_entity_tags"] = attachedTags;
    return reply;
}

}  // namespace corvelane
