/*
 * Shapes store records into the JSON rows of the bridge, as nlohmann::json values or as text
 * appended to a reply. For tasks, notes, tags, links, smart lists and their members, one field
 * function template names the members; valueRow runs it with RowBuilder and writtenRow with
 * ReplyObjectWriter, so both forms stay alike. The remaining rows exist as values only. Note rows
 * carry a preview cut at a cluster boundary, by a plain ASCII scan where possible and by ICU
 * otherwise. The one state kept between calls here is the ICU segmenter of each thread.
 */
#include "app/bridge/BridgeRows.h"

#include "app/bridge/BridgeJSON.h"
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
        // The end is only a hint: a key out of order still lands in its sorted place, after a
        // search, and a repeated key leaves the first value standing. ReplyObjectWriter throws in
        // both cases, so an order that works here can still fail in the text form.
        members_.emplace_hint(members_.end(), key, nlohmann::json(std::forward<Value>(value)));
        return *this;
    }
    template <typename T>
    RowBuilder& optional(const char* key, const std::optional<T>& value) {
        members_.emplace_hint(members_.end(), key, orNull(value));
        return *this;
    }
    RowBuilder& null(const char* key) {
        members_.emplace_hint(members_.end(), key, nullptr);
        return *this;
    }
    // Call it last and once: the map that members_ refers to leaves with the returned value.
    nlohmann::json take() { return std::move(row_); }

private:
    // Must stay declared before members_, which is bound to the map inside it, as members are
    // initialised in declaration order. A copied builder would add to the first one's map.
    nlohmann::json row_;
    nlohmann::json::object_t& members_;
};

struct Preview {
    std::string text;
    bool truncated = false;
};

// The preview of a body whose first `length` clusters are ASCII, without
// the segmenter (most bodies, and the snapshot previews thousands): there
// every character is a cluster of its own but CR LF, which is one, and a
// cut before an ASCII character or at the end is a cluster boundary. Absent
// when a byte from 0x80 comes first, or right after the cut, where it could
// still join the last character (a combining accent).
std::optional<Preview> asciiPreviewOf(const std::string& body, std::size_t length) {
    std::size_t end = 0;
    // `count` steps over clusters and `end` over bytes. With "a\r\nb" and length 2, `end` goes to
    // 1 and then over CR LF to 3, so the preview is "a\r\n" and truncated.
    for (std::size_t count = 0; count < length && end < body.size(); ++count) {
        const auto byte = static_cast<unsigned char>(body[end]);
        if (byte >= 0x80) return std::nullopt;
        end += byte == '\r' && end + 1 < body.size() && body[end + 1] == '\n' ? 2 : 1;
    }
    // Reached when the body has at most `length` clusters, the exact fit included, so nothing was
    // cut.
    if (end == body.size()) return Preview{body, false};
    // With length 1, an "e" followed by a combining acute accent (bytes CC 81) would lose its
    // accent here; the segmenter keeps the two together.
    if (static_cast<unsigned char>(body[end]) >= 0x80) return std::nullopt;
    return Preview{body.substr(0, end), true};
}

// The first `length` grapheme clusters of the (repaired) text and whether
// more follow, in one pass: lists build this for every note, so the
// segmenter is made once per thread and walks no further than needed.
Preview previewOf(const std::string& body, std::size_t length) {
    if (auto ascii = asciiPreviewOf(body, length)) return std::move(*ascii);
    // A cluster is at least one byte: a short body is whole whatever it holds.
    const bool wellFormed = isValidUTF8(body);
    if (wellFormed && body.size() <= length) return {body, false};
    // ICU works on UTF-16, so the offsets used below count UTF-16 units of this string and not
    // bytes of the body.
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(wellFormed ? body : repairUTF8(body));
    // A break iterator holds its text and position, so threads cannot share one. It is made at a
    // thread's first body that needs it; if that fails, the null is kept and the thread stays with
    // code points.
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
        // moveIndex32 turns a number of code points into a UTF-16 index, stopping at the end of
        // the text, so a surrogate pair is never split. Five code points with length 3 give the
        // first three and `cut` true.
        unicode.tempSubString(0, unicode.moveIndex32(0, static_cast<int32_t>(length))).toUTF8String(out);
        return {std::move(out), cut};
    }
    // The segmenter refers to `unicode` without copying it, and that string is gone after the
    // return. The text must therefore be set anew before the segmenter is used for another body.
    segmenter->setText(unicode);
    int32_t end = segmenter->first();
    for (std::size_t i = 0; i < length; ++i) {
        const int32_t next = segmenter->next();
        // The text ran out before `length` clusters were counted, so all of it is the preview.
        if (next == icu::BreakIterator::DONE) {
            unicode.toUTF8String(out);
            return {std::move(out), false};
        }
        end = next;
    }
    // One step beyond the preview tells whether anything follows. With exactly `length` clusters,
    // `end` is already the end of the text and this step gives DONE, so the preview is not marked
    // as cut.
    const bool cut = segmenter->next() != icu::BreakIterator::DONE;
    unicode.tempSubString(0, end).toUTF8String(out);
    return {std::move(out), cut};
}

// Each row's members, once, for both forms: the value (RowBuilder) and the
// reply text written straight from the record (ReplyObjectWriter). Keys go
// in ascending byte order, which both forms rely on.
template <typename Row>
void taskFields(Row& row, const TaskRecord& task) {
    // A new member must go in at its sorted place, or the text form throws. A key that begins
    // another comes first ("source" before "source_ref"), and "start_at" precedes "status" because
    // 'r' is below 't'. A status other than completed is written as "open".
    row.optional("completed_at", task.completedAt)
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
        .add("workspace_id", task.workspaceId);
}

template <typename Row>
void noteFields(Row& row, const NoteRecord& note, bool includeBody) {
    // Made from the whole body even when includeBody is false, so a row without its body still has
    // a preview and tells whether more text follows. The body, when wanted, goes in first because
    // "body_markdown" sorts before "body_preview".
    Preview preview = previewOf(note.bodyMarkdown, kNotePreviewLength);
    if (includeBody) row.add("body_markdown", note.bodyMarkdown);
    row.add("body_preview", std::move(preview.text))
        .add("body_truncated", preview.truncated)
        .add("created_at", note.createdAt)
        .add("created_by_type", note.createdByType ? *note.createdByType : std::string_view("user"))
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
        .add("workspace_id", note.workspaceId);
}

// Only the color may be null here.
template <typename Row>
void tagFields(Row& row, const TagRecord& tag) {
    row.optional("color", tag.color)
        .add("id", tag.id)
        .add("name", tag.name)
        .add("revision", tag.revision)
        .add("workspace_id", tag.workspaceId);
}

// "relation_type" stands before "revision" because 'l' sorts below 'v'.
template <typename Row>
void linkFields(Row& row, const LinkRecord& link) {
    row.add("created_at", link.createdAt)
        .add("from_id", link.fromId)
        .add("from_type", link.fromType)
        .add("id", link.id)
        .add("relation_type", link.relationType)
        .add("revision", link.revision)
        .add("to_id", link.toId)
        .add("to_type", link.toType)
        .add("workspace_id", link.workspaceId);
}

template <typename Row>
void smartListFields(Row& row, const SmartListRecord& list) {
    // Worked out once for the two members that carry it. It is added as a string, so the page
    // receives JSON text inside a JSON string and not a nested object.
    const std::string filters = list.effectiveFiltersJSON();
    row.add("archived", list.archived)
        .optional("color", list.color)
        .optional("color_priority", list.colorPriority)
        .add("created_at", list.createdAt)
        .add("filters", filters)
        .add("filters_json", filters)
        .optional("icon_key", list.iconKey)
        .add("id", list.id)
        .add("manual_order", list.order)
        .add("name", list.name)
        .optional("note_filters", list.noteFilters)
        .add("operator", list.op == SmartListOperator::or_ ? "or" : "and")
        .optional("parent_id", list.parentId)
        .add("pinned", list.pinned);
    // The time of pinning is taken from updatedAt, so a later change of updatedAt moves it too. An
    // unpinned list still has the member, as null, which keeps the set of keys the same for every
    // list.
    if (list.pinned) {
        row.add("pinned_at", list.updatedAt);
    } else {
        row.null("pinned_at");
    }
    row.add("updated_at", list.updatedAt).add("workspace_id", list.workspaceId);
}

// Takes loose values instead of a record, so that a row can also be made from ids and flags
// without a stored membership. The row's id is put together from the two ids: list "l1" and task
// "t9" give "l1:t9".
template <typename Row>
void memberFields(Row& row, const std::string& listId, const std::string& taskId, bool excluded,
                  const std::optional<double>& manualOrder, const std::string& createdAt) {
    row.add("created_at", createdAt)
        .null("deleted_at")
        .add("excluded", excluded)
        .add("id", listId + ":" + taskId)
        .add("list_id", listId)
        .optional("manual_order", manualOrder)
        .add("task_id", taskId);
}

// The value form of a row.
template <typename Fields, typename... Args>
nlohmann::json valueRow(Fields fields, const Args&... args) {
    // `fields` is one instantiation of a field function, such as taskFields<RowBuilder>; its row
    // type must match the builder made here.
    RowBuilder row;
    fields(row, args...);
    return row.take();
}

// The text form of a row, appended to a reply text.
template <typename Fields, typename... Args>
void writtenRow(std::string& out, Fields fields, const Args&... args) {
    // The constructor already opens the object in `out` and only finish() closes it. If a member
    // throws, part of a row stays in `out`, and the caller has to cut it off, as
    // writtenReplyScript does for its result.
    ReplyObjectWriter row(out);
    fields(row, args...);
    row.finish();
}

}  // namespace

nlohmann::json taskRow(const TaskRecord& task) { return valueRow(taskFields<RowBuilder>, task); }

nlohmann::json noteRow(const NoteRecord& note, bool includeBody) {
    return valueRow(noteFields<RowBuilder>, note, includeBody);
}

nlohmann::json tagRow(const TagRecord& tag) { return valueRow(tagFields<RowBuilder>, tag); }

nlohmann::json linkRow(const LinkRecord& link) { return valueRow(linkFields<RowBuilder>, link); }

nlohmann::json smartListRow(const SmartListRecord& list) { return valueRow(smartListFields<RowBuilder>, list); }

void writeTaskRow(std::string& out, const TaskRecord& task) { writtenRow(out, taskFields<ReplyObjectWriter>, task); }

void writeNoteRow(std::string& out, const NoteRecord& note, bool includeBody) {
    writtenRow(out, noteFields<ReplyObjectWriter>, note, includeBody);
}

void writeTagRow(std::string& out, const TagRecord& tag) { writtenRow(out, tagFields<ReplyObjectWriter>, tag); }

void writeLinkRow(std::string& out, const LinkRecord& link) { writtenRow(out, linkFields<ReplyObjectWriter>, link); }

void writeSmartListRow(std::string& out, const SmartListRecord& list) {
    writtenRow(out, smartListFields<ReplyObjectWriter>, list);
}

void writeSmartListMemberRow(std::string& out, const SmartListRecord& list, const SmartListMembership& membership) {
    // A membership without a creation time of its own shows the list's. The reference points into
    // one of the two arguments, so no string is copied.
    const std::string& createdAt = membership.createdAt ? *membership.createdAt : list.createdAt;
    writtenRow(out, memberFields<ReplyObjectWriter>, list.id, membership.taskId, membership.excluded,
               membership.manualOrder, createdAt);
}

nlohmann::json customerRow(const CustomerRecord& customer) { return nlohmann::json(customerReactRow(customer)); }

nlohmann::json messageRow(const MessageRecord& message) { return nlohmann::json(messageReactRow(message)); }

nlohmann::json entityTagRow(SQLiteTaskStore& store, const std::string& workspaceId, const nlohmann::json& payload,
                            const CorvelaneClock& clock) {
    const std::string tagId = BridgePayload::string(payload, "tag_id");
    const std::string entityType = BridgePayload::string(payload, "entity_type");
    const std::string entityId = BridgePayload::string(payload, "entity_id");
    // A row matches only when tag, entity type and entity id all agree; the first match is
    // returned. `row` refers to an element of the loop's list, so std::move spares a copy of the
    // whole object.
    for (auto& row : store.listEntityTags(workspaceId)) {
        if (BridgePayload::string(row, "tag_id") == tagId && BridgePayload::string(row, "entity_type") == entityType &&
            BridgePayload::string(row, "entity_id") == entityId) {
            return std::move(row);
        }
    }
    // With no matching row, the answer is built from the payload's three ids, the clock's present
    // time and revision 0, so the caller gets an object in either case.
    return {{"id", ""},
            {"workspace_id", workspaceId},
            {"entity_type", entityType},
            {"entity_id", entityId},
            {"tag_id", tagId},
            {"created_at", clock.nowISO8601()},
            {"revision", 0}};
}

nlohmann::json smartListMemberRow(const std::string& listId, const std::string& taskId, bool excluded,
                                  const std::optional<double>& manualOrder, const CorvelaneClock& clock) {
    // The creation time is the clock's at this call, not a stored one. The temporary string lives
    // until valueRow has copied it into the row.
    return valueRow(memberFields<RowBuilder>, listId, taskId, excluded, manualOrder, clock.nowISO8601());
}

nlohmann::json smartListMemberRow(const SmartListRecord& list, const SmartListMembership& membership) {
    // The same fallback as in writeSmartListMemberRow; the two must change together for the value
    // and the text of a membership to agree.
    const std::string& createdAt = membership.createdAt ? *membership.createdAt : list.createdAt;
    return valueRow(memberFields<RowBuilder>, list.id, membership.taskId, membership.excluded,
                    membership.manualOrder, createdAt);
}

std::vector<nlohmann::json> smartListMemberRows(SQLiteTaskStore& store, const std::string& workspaceId,
                                                const std::optional<std::string>& listId,
                                                const std::optional<bool>& excluded) {
    std::vector<nlohmann::json> rows;
    for (const auto& list : store.listSmartLists(workspaceId, true)) {
        // An absent filter lets everything through: without listId each list is taken, and without
        // `excluded` both kinds of membership. Lists are sorted out before their memberships are
        // read, so a call for one list reads only that list's.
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
    // A value passed in wins over the stored one; the defaults are read, under the prefixed key,
    // only without it. When neither exists there is no row at all, rather than a row with null.
    std::optional<std::string> stored = value ? value : defaults.stringForKey(kSettingKeyPrefix + key);
    if (!stored) return std::nullopt;
    // The value goes out as a string, without being parsed, and updated_at is the time this row
    // was made, not the time the setting was stored.
    return nlohmann::json{{"key", key}, {"value_json", *stored}, {"updated_at", clock.nowISO8601()}};
}

}  // namespace corvelane::BridgeRows
