#include "app/bridge/BridgeRows.h"

#include "app/bridge/PayloadReaders.h"
#include "core/base/Text.h"
#include "core/services/CustomerMessageOperations.h"
#include "core/store/SQLiteTaskStore.h"
#include "platform/UserDefaults.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace corvelane::BridgeRows {

namespace {

template <typename T>
nlohmann::json orNull(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Builds one row object with its members emplaced in place. Lists and the
// snapshot build tens of thousands of rows, and the initializer-list form
// copies every member through temporary pairs; keys given in ascending
// order go in at the end of the map without a search.
class RowBuilder {
public:
    RowBuilder() : row_(nlohmann::json::object()), members_(row_.get_ref<nlohmann::json::object_t&>()) {}
    template <typename Value>
    RowBuilder& add(const char* key, Value&& value) {
        members_.emplace_hint(members_.end(), key, nlohmann::json(std::forward<Value>(value)));
        return *this;
    }
    template <typename T>
    RowBuilder& optional(const char* key, const std::optional<T>& value) {
        members_.emplace_hint(members_.end(), key, orNull(value));
        return *this;
    }
    nlohmann::json take() { return std::move(row_); }

private:
    nlohmann::json row_;
    nlohmann::json::object_t& members_;
};

struct Preview {
    std::string text;
    bool truncated = false;
};

// The first `length` grapheme clusters of the (repaired) text and whether
// more follow, in one pass: lists build this for every note, so the
// segmenter is made once per thread and walks no further than needed.
Preview previewOf(const std::string& body, std::size_t length) {
    // A cluster is at least one byte: a short body is whole whatever it holds.
    const bool wellFormed = isValidUTF8(body);
    if (wellFormed && body.size() <= length) return {body, false};
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(wellFormed ? body : repairUTF8(body));
    thread_local std::unique_ptr<icu::BreakIterator> segmenter = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    std::string out;
    if (!segmenter) {
        // Without segmentation data, code points stand in for clusters.
        const bool cut = unicode.countChar32() > static_cast<int32_t>(length);
        unicode.tempSubString(0, unicode.moveIndex32(0, static_cast<int32_t>(length))).toUTF8String(out);
        return {std::move(out), cut};
    }
    segmenter->setText(unicode);
    int32_t end = segmenter->first();
    for (std::size_t i = 0; i < length; ++i) {
        const int32_t next = segmenter->next();
        if (next == icu::BreakIterator::DONE) {
            unicode.toUTF8String(out);
            return {std::move(out), false};
        }
        end = next;
    }
    const bool cut = segmenter->next() != icu::BreakIterator::DONE;
    unicode.tempSubString(0, end).toUTF8String(out);
    return {std::move(out), cut};
}

}  // namespace

nlohmann::json taskRow(const TaskRecord& task) {
    // Keys in ascending order (see RowBuilder).
    return RowBuilder()
        .optional("completed_at", task.completedAt)
        .add("created_at", task.createdAt)
        .optional("deleted_at", task.deletedAt)
        .optional("description", task.description)
        .optional("due_at", task.dueAt)
        .add("id", task.id)
        .optional("location", task.location)
        .optional("manual_order", task.manualOrder)
        .optional("parent_id", task.parentId)
        .optional("priority", task.priority)
        .optional("recurrence", task.recurrence)
        .optional("reminder_anchor", task.reminderAnchor)
        .optional("reminder_enabled", task.reminderEnabled)
        .optional("reminder_offset_minutes", task.reminderOffsetMinutes)
        .add("revision", task.revision)
        .optional("scheduled_at", task.scheduledAt)
        .add("source", task.source)
        .add("source_ref", task.sourceRef)
        .optional("start_at", task.startAt)
        .add("status", task.status == TaskStatus::completed ? "completed" : "open")
        .add("title", task.title)
        .add("updated_at", task.updatedAt)
        .add("workspace_id", task.workspaceId)
        .take();
}

nlohmann::json noteRow(const NoteRecord& note, bool includeBody) {
    Preview preview = previewOf(note.bodyMarkdown, kNotePreviewLength);
    RowBuilder row;
    if (includeBody) row.add("body_markdown", note.bodyMarkdown);
    return row.add("body_preview", std::move(preview.text))
        .add("body_truncated", preview.truncated)
        .add("created_at", note.createdAt)
        .add("created_by_type", note.createdByType.value_or("user"))
        .optional("created_via", note.createdVia)
        .optional("deleted_at", note.deletedAt)
        .add("external_id", "")
        .add("id", note.id)
        .add("imported_path", kNoteLinkPrefix + note.id)
        .add("kind", "markdown")
        .add("revision", note.revision)
        .add("source", note.source)
        .add("task_mention_ids", taskMentionIds(note.bodyMarkdown))
        .add("title", note.title)
        .add("updated_at", note.updatedAt)
        .add("workspace_id", note.workspaceId)
        .take();
}

nlohmann::json tagRow(const TagRecord& tag) {
    return {{"id", tag.id},
            {"workspace_id", tag.workspaceId},
            {"name", tag.name},
            {"color", orNull(tag.color)},
            {"revision", tag.revision}};
}

nlohmann::json linkRow(const LinkRecord& link) {
    return {{"id", link.id},         {"workspace_id", link.workspaceId},
            {"from_type", link.fromType}, {"from_id", link.fromId},
            {"to_type", link.toType},     {"to_id", link.toId},
            {"relation_type", link.relationType}, {"created_at", link.createdAt},
            {"revision", link.revision}};
}

nlohmann::json smartListRow(const SmartListRecord& list) {
    const std::string filters = list.effectiveFiltersJSON();
    return {
        {"id", list.id},
        {"workspace_id", list.workspaceId},
        {"name", list.name},
        {"filters", filters},
        {"filters_json", filters},
        {"operator", list.op == SmartListOperator::or_ ? "or" : "and"},
        {"pinned", list.pinned},
        {"pinned_at", list.pinned ? nlohmann::json(list.updatedAt) : nlohmann::json(nullptr)},
        {"archived", list.archived},
        {"manual_order", list.order},
        {"parent_id", orNull(list.parentId)},
        {"icon_key", orNull(list.iconKey)},
        {"note_filters", orNull(list.noteFilters)},
        {"color", orNull(list.color)},
        {"color_priority", orNull(list.colorPriority)},
        {"created_at", list.createdAt},
        {"updated_at", list.updatedAt},
    };
}

nlohmann::json customerRow(const CustomerRecord& customer) { return nlohmann::json(customerReactRow(customer)); }

nlohmann::json messageRow(const MessageRecord& message) { return nlohmann::json(messageReactRow(message)); }

nlohmann::json entityTagRow(SQLiteTaskStore& store, const std::string& workspaceId, const nlohmann::json& payload,
                            const CorvelaneClock& clock) {
    const std::string tagId = BridgePayload::string(payload, "tag_id");
    const std::string entityType = BridgePayload::string(payload, "entity_type");
    const std::string entityId = BridgePayload::string(payload, "entity_id");
    for (auto& row : store.listEntityTags(workspaceId)) {
        if (BridgePayload::string(row, "tag_id") == tagId && BridgePayload::string(row, "entity_type") == entityType &&
            BridgePayload::string(row, "entity_id") == entityId) {
            return std::move(row);
        }
    }
    return {{"id", ""},
            {"workspace_id", workspaceId},
            {"entity_type", entityType},
            {"entity_id", entityId},
            {"tag_id", tagId},
            {"created_at", clock.nowISO8601()},
            {"revision", 0}};
}

namespace {

nlohmann::json memberRow(const std::string& listId, const std::string& taskId, bool excluded,
                         const std::optional<double>& manualOrder, std::string createdAt) {
    return {{"id", listId + ":" + taskId},
            {"list_id", listId},
            {"task_id", taskId},
            {"excluded", excluded},
            {"manual_order", orNull(manualOrder)},
            {"created_at", std::move(createdAt)},
            {"deleted_at", nullptr}};
}

}  // namespace

nlohmann::json smartListMemberRow(const std::string& listId, const std::string& taskId, bool excluded,
                                  const std::optional<double>& manualOrder, const CorvelaneClock& clock) {
    return memberRow(listId, taskId, excluded, manualOrder, clock.nowISO8601());
}

nlohmann::json smartListMemberRow(const SmartListRecord& list, const SmartListMembership& membership) {
    return memberRow(list.id, membership.taskId, membership.excluded, membership.manualOrder,
                     membership.createdAt.value_or(list.createdAt));
}

std::vector<nlohmann::json> smartListMemberRows(SQLiteTaskStore& store, const std::string& workspaceId,
                                                const std::optional<std::string>& listId,
                                                const std::optional<bool>& excluded) {
    std::vector<nlohmann::json> rows;
    for (const auto& list : store.listSmartLists(workspaceId, true)) {
        if (listId && list.id != *listId) continue;
        for (const auto& membership : smartListMemberships(store, list.id, workspaceId)) {
            if (excluded && membership.excluded != *excluded) continue;
            rows.push_back(smartListMemberRow(list, membership));
        }
    }
    return rows;
}

std::optional<nlohmann::json> settingRow(const std::string& key, const std::optional<std::string>& value,
                                         const UserDefaults& defaults, const CorvelaneClock& clock) {
    std::optional<std::string> stored = value ? value : defaults.stringForKey(kSettingKeyPrefix + key);
    if (!stored) return std::nullopt;
    return nlohmann::json{{"key", key}, {"value_json", *stored}, {"updated_at", clock.nowISO8601()}};
}

}  // namespace corvelane::BridgeRows
