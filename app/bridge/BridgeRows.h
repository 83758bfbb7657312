// The rows through which the bridge hands store records to the web
// interface. Each builder gives its record kind one fixed key set, every key
// always present, an absent field as null; lists, the snapshot and the
// replies of write channels all use these, so the page reads one format per
// kind. Record times pass through as stored; a time the bridge stamps itself
// is the UTC internet date-time with whole seconds.
//
// The record builders are pure and may run on any thread. The builders that
// read the store (`entityTagRow`, `smartListMemberRows`) run where that store
// may be used (the bridge's database queue) and pass its failures on; they
// never write.
#pragma once

#include "core/base/Clock.h"
#include "core/services/SmartListWrites.h"
#include "core/store/Records.h"
#include "core/store/SmartListRecord.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelane {

class SQLiteTaskStore;
class UserDefaults;

namespace BridgeRows {

// User-perceived characters of a note body that a row previews.
inline constexpr std::size_t kNotePreviewLength = 400;
inline constexpr const char* kNoteLinkPrefix = "pavrone://note/";
// The prefix of the user-defaults keys of the interface's settings.
inline constexpr const char* kSettingKeyPrefix = "corvelane.setting.";

nlohmann::json taskRow(const TaskRecord& task);
nlohmann::json noteRow(const NoteRecord& note, bool includeBody);
nlohmann::json tagRow(const TagRecord& tag);
nlohmann::json linkRow(const LinkRecord& link);
nlohmann::json smartListRow(const SmartListRecord& list);
nlohmann::json customerRow(const CustomerRecord& customer);
nlohmann::json messageRow(const MessageRecord& message);

// The same rows written straight into a reply text, in the bytes the
// bridge's reply writer (replyJSON) gives the rows above, so long lists are
// written without building their values first.
void writeTaskRow(std::string& out, const TaskRecord& task);
void writeNoteRow(std::string& out, const NoteRecord& note, bool includeBody);
void writeTagRow(std::string& out, const TagRecord& tag);
void writeLinkRow(std::string& out, const LinkRecord& link);
void writeSmartListRow(std::string& out, const SmartListRecord& list);
void writeSmartListMemberRow(std::string& out, const SmartListRecord& list, const SmartListMembership& membership);

// A JSON array of the records' rows, each written by `write(out, record)`.
template <typename Records, typename Write>
void writeRows(std::string& out, const Records& records, Write write) {
    out.push_back('[');
    bool first = true;
    for (const auto& record : records) {
        if (!first) out.push_back(',');
        first = false;
        write(out, record);
    }
    out.push_back(']');
}

// The task ids a note body mentions by deep link or path, percent-decoded
// (the captured text as it is when it does not decode to UTF-8), in order of
// first mention, each once.
std::vector<std::string> taskMentionIds(std::string_view bodyMarkdown);

// The stored tag attachment that the payload's "tag_id", "entity_type" and
// "entity_id" name, else a row of the same keys with an empty id, the
// workspace, the payload's texts, the clock's time and revision 0.
nlohmann::json entityTagRow(SQLiteTaskStore& store, const std::string& workspaceId, const nlohmann::json& payload,
                            const CorvelaneClock& clock);

// A membership just written; "created_at" is the clock's time.
nlohmann::json smartListMemberRow(const std::string& listId, const std::string& taskId, bool excluded,
                                  const std::optional<double>& manualOrder, const CorvelaneClock& clock);
// A stored membership; without its own time it carries the list's.
nlohmann::json smartListMemberRow(const SmartListRecord& list, const SmartListMembership& membership);
// The stored memberships of the workspace's lists, archived lists included,
// list by list in the store's order; only `listId`'s when given, only those
// whose flag equals `excluded` when given.
std::vector<nlohmann::json> smartListMemberRows(SQLiteTaskStore& store, const std::string& workspaceId,
                                                const std::optional<std::string>& listId,
                                                const std::optional<bool>& excluded);

// With a value, that value; without, the user defaults' text under the
// setting prefix and `key`, and nothing when there is none; "updated_at" is
// the clock's time.
std::optional<nlohmann::json> settingRow(const std::string& key, const std::optional<std::string>& value,
                                         const UserDefaults& defaults, const CorvelaneClock& clock);

}  // namespace BridgeRows

}  // namespace corvelane
