#include "app/bridge/NoteTagOperations.h"

#include "core/base/TaskSourceSets.h"
#include "core/base/Text.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/WriteGateway.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace corvelane::NoteTagOperations {

namespace {

std::optional<TagRecord> tagNamed(SQLiteTaskStore& store, const std::string& workspaceId, const std::string& name) {
    for (auto& tag : store.listTags(workspaceId)) {
        if (tag.name == name) return std::move(tag);
    }
    return std::nullopt;
}

struct TagWrite {
    std::string id;  // the renamed tag, or the tag merged into
    bool merged = false;
};

// Renames the tag now named `currentName` to `targetName`, or merges it into
// the tag that already bears that name. Absent when the tag is gone.
std::optional<TagWrite> moveTag(SQLiteTaskStore& store, WriteGateway& gateway, const std::string& workspaceId,
                                const std::string& currentName, const std::string& targetName) {
    auto tag = tagNamed(store, workspaceId, currentName);
    if (!tag) return std::nullopt;
    if (auto target = tagNamed(store, workspaceId, targetName)) {
        gateway.mergeTag(tag->id, target->id, workspaceId, tag->revision);
        return TagWrite{target->id, true};
    }
    gateway.renameTag(tag->id, workspaceId, targetName, tag->revision);
    return TagWrite{tag->id, false};
}

// Every ASCII character that is not a letter or digit is quoted; ICU reads
// a backslash before any such character as that character.
icu::UnicodeString literalPattern(const std::string& text) {
    std::string quoted;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !std::isalnum(byte)) quoted.push_back('\\');
        quoted.push_back(c);
    }
    return icu::UnicodeString::fromUTF8(quoted);
}

std::unique_ptr<icu::RegexPattern> hashtagPattern(const std::string& oldName, bool withDescendants) {
    icu::UnicodeString source(u"#");
    source += literalPattern(oldName);
    source += withDescendants ? icu::UnicodeString(u"(?=/|[^\\p{L}\\p{N}_/-]|$)")
                              : icu::UnicodeString(u"(?![\\p{L}\\p{N}_/-])");
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(source, 0, parseError, status));
    if (U_FAILURE(status)) throw SQLiteTaskStoreError::invalidField("old_name");
    return pattern;
}

// The body with every match replaced by `replacement` taken literally;
// absent when nothing matches.
std::optional<std::string> rewritten(const icu::RegexPattern& pattern, const std::string& body,
                                     const icu::UnicodeString& replacement) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(body);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString out;
    int32_t copied = 0;
    bool found = false;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status)) break;
        found = true;
        out.append(text, copied, start - copied);
        out.append(replacement);
        copied = end;
    }
    if (!found) return std::nullopt;
    out.append(text, copied, text.length() - copied);
    std::string result;
    out.toUTF8String(result);
    return result;
}

// The trimmed name, when the engine reads "#" + it in a note body as exactly
// that one tag; otherwise the rename would write a heading ("# job"),
// another tag ("#my work") or no tag at all into the bodies, and the tags
// would no longer be what the bodies say. invalidField("new_name").
std::string readableTagName(WriteGateway& gateway, const std::string& requested) {
    std::string name = trimmed(requested);
    if (name.empty()) throw SQLiteTaskStoreError::invalidField("new_name");
    const EngineNoteBody parsed = gateway.noteHooks().parseNoteBody("#" + name, gateway.clock().nowISO8601());
    if (parsed.inlineTags != std::vector<std::string>{name}) throw SQLiteTaskStoreError::invalidField("new_name");
    return name;
}

}  // namespace

NoteRecord noteArchive(SQLiteTaskStore& store, WriteGateway& gateway, const std::string& workspaceId,
                       const std::string& id, bool restore) {
    std::optional<NoteRecord> found;
    for (auto& note : store.listNotes(workspaceId, true)) {
        if (note.id == id) {
            found = std::move(note);
            break;
        }
    }
    if (!found) throw SQLiteTaskStoreError::invalidField("id");
    return restore ? gateway.restoreNote(id, workspaceId, found->revision)
                   : gateway.archiveNote(id, workspaceId, found->revision);
}

nlohmann::json renameDatabaseTag(SQLiteTaskStore& store, WriteGateway& gateway, const std::string& oldName,
                                 const std::string& requestedName, const std::string& workspaceId) {
    const std::vector<TagRecord> tags = store.listTags(workspaceId);
    std::optional<TagRecord> source;
    std::vector<TagRecord> descendants;
    // Cut by bytes: the prefix matched byte for byte, so the rest after it
    // is exactly what follows in the stored name.
    const std::string prefix = oldName + "/";
    for (const auto& tag : tags) {
        if (!source && tag.name == oldName) source = tag;
        if (tag.name.compare(0, prefix.size(), prefix) == 0) descendants.push_back(tag);
    }
    if (!source && descendants.empty()) throw SQLiteTaskStoreError::invalidField("old_name");
    // Parents before their children; equal lengths keep the name order.
    std::stable_sort(descendants.begin(), descendants.end(), [](const TagRecord& a, const TagRecord& b) {
        return graphemeCount(a.name) < graphemeCount(b.name);
    });

    std::set<std::string> affectedTagIds;
    if (source) affectedTagIds.insert(source->id);
    for (const auto& tag : descendants) affectedTagIds.insert(tag.id);
    std::set<std::string> taskIds;
    std::set<std::string> seenNotes;
    std::vector<std::string> noteIds;
    for (const auto& row : store.listEntityTags(workspaceId)) {
        if (!affectedTagIds.count(row.value("tag_id", std::string()))) continue;
        const std::string type = row.value("entity_type", std::string());
        const std::string entityId = row.value("entity_id", std::string());
        if (type == "task") taskIds.insert(entityId);
        if (type == "note" && seenNotes.insert(entityId).second) noteIds.push_back(entityId);
    }

    // Made before the first write, so nothing is written when it cannot be.
    const auto pattern = hashtagPattern(oldName, !descendants.empty());
    const std::string newName = readableTagName(gateway, requestedName);

    std::string replyId;
    bool merged = false;
    if (source && newName != oldName) {
        if (auto write = moveTag(store, gateway, workspaceId, oldName, newName)) {
            replyId = write->id;
            merged = merged || write->merged;
        }
    }
    for (const auto& descendant : descendants) {
        const std::string target = newName + "/" + descendant.name.substr(prefix.size());
        if (target == descendant.name) continue;
        if (auto write = moveTag(store, gateway, workspaceId, descendant.name, target)) {
            replyId = write->id;
            merged = merged || write->merged;
        }
    }

    const icu::UnicodeString replacement = icu::UnicodeString::fromUTF8("#" + newName);
    const auto& allowedSources = TaskSourceCatalog::locallyArchivableSources();
    for (const auto& noteId : noteIds) {
        std::optional<NoteRecord> note;
        try {
            note = store.note(noteId, workspaceId, true);
        } catch (const SQLiteTaskStoreError& error) {
            if (error.errorCase() != SQLiteTaskStoreError::Case::noteNotFound) throw;
        }
        if (!note || note->deletedAt || !allowedSources.count(note->source)) continue;
        auto body = rewritten(*pattern, note->bodyMarkdown, replacement);
        if (!body) continue;
        gateway.updateNote(note->id, workspaceId, note->title, *body, note->revision, false, false, {},
                           allowedSources);
    }

    return {{"tag", {{"id", replyId}, {"workspace_id", workspaceId}, {"name", newName}, {"revision", 0}}},
            {"affected_tasks", static_cast<std::int64_t>(taskIds.size())},
            {"affected_notes", static_cast<std::int64_t>(noteIds.size())},
            {"merged", merged}};
}

}  // namespace corvelane::NoteTagOperations
