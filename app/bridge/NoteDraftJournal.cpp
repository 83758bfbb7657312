/*
 * Converts note drafts to JSON bytes and back, and keeps them in the user defaults under one key
 * per workspace and note. Saving encodes first and stores second; clearing builds the same key and
 * removes it. Storage errors stop here, so a caller gets no sign that a draft was not stored or
 * removed.
 */
#include "app/bridge/NoteDraftJournal.h"

#include "core/base/CanonicalJSON.h"
#include "platform/BoundedJSON.h"
#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace corvelane {

std::vector<std::uint8_t> NoteDraftSnapshot::encoded() const {
    nlohmann::ordered_json object;
    object["workspaceId"] = workspaceId;
    object["noteId"] = noteId;
    object["title"] = title;
    object["body"] = body;
    object["savedAt"] = savedAt;
    // Shortest round-trip doubles keep the fraction of savedAt exactly.
    std::string text = canonicalJSON(object);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::optional<NoteDraftSnapshot> NoteDraftSnapshot::decode(const std::vector<std::uint8_t>& bytes) {
    auto read = readBoundedJSON(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!read.ok() || !read.value.is_object()) return std::nullopt;
    const nlohmann::json& object = read.value;
    NoteDraftSnapshot snapshot;
    // Pairs each key with the field it fills. A missing or non-text value gives up the whole
    // snapshot, so a partly filled one is never returned.
    for (auto [key, field] : {std::pair{"workspaceId", &snapshot.workspaceId}, std::pair{"noteId", &snapshot.noteId},
                              std::pair{"title", &snapshot.title}, std::pair{"body", &snapshot.body}}) {
        auto found = object.find(key);
        if (found == object.end() || !found->is_string()) return std::nullopt;
        *field = found->get<std::string>();
    }
    auto savedAt = object.find("savedAt");
    // Whole numbers pass too: 12 is read as 12.0.
    if (savedAt == object.end() || !savedAt->is_number() || !std::isfinite(savedAt->get<double>())) {
        return std::nullopt;
    }
    snapshot.savedAt = savedAt->get<double>();
    return snapshot;
}

void UserDefaultsNoteDraftJournal::save(const NoteDraftSnapshot& snapshot) {
    // Encoding is finished before the defaults are touched, so a failure there leaves the
    // previously stored draft in place.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = snapshot.encoded();
    } catch (...) {
        return;  // a savedAt JSON cannot hold: nothing is stored
    }
    // Only the defaults' own error is dropped; any other exception still reaches the caller.
    try {
        defaults_->setData(key(snapshot.workspaceId, snapshot.noteId), bytes);
    } catch (const UserDefaultsError&) {
    }
}

void UserDefaultsNoteDraftJournal::clear(const std::string& workspaceId, const std::string& noteId) {
    try {
        defaults_->remove(key(workspaceId, noteId));
    } catch (const UserDefaultsError&) {
    }
}

}  // namespace corvelane
