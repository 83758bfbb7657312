// The note draft journal: a copy of a note being edited (title, body, and
// when the copy was taken), per workspace and note, kept outside the
// database so an edit survives until the note is written. The workspace
// model owns one journal and clears a note's draft once the note is stored;
// nothing reads drafts back through the journal.
//
// The user-defaults journal stores each snapshot as a data value (JSON bytes
// with the keys "workspaceId", "noteId", "title", "body", "savedAt"; savedAt
// in seconds since 2001-01-01 00:00:00 UTC, fraction kept) under
// "<prefix>.<workspace>.<note>". The in-memory journal keys its map by
// "<workspace>.<note>". Identifiers containing "." can share a key; the
// journal does not guard against that.
//
// Journals are used on the main thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

class UserDefaults;

struct NoteDraftSnapshot {
    std::string workspaceId;
    std::string noteId;
    std::string title;
    std::string body;
    double savedAt = 0;  // seconds since 2001-01-01 00:00:00 UTC

    // The stored form: a compact JSON object of the five keys.
    std::vector<std::uint8_t> encoded() const;
    // Absent unless the bytes are a JSON object holding all five keys with
    // texts and a finite number.
    static std::optional<NoteDraftSnapshot> decode(const std::vector<std::uint8_t>& bytes);

    bool operator==(const NoteDraftSnapshot&) const = default;
};

class NoteDraftJournalStore {
public:
    virtual ~NoteDraftJournalStore() = default;
    // Replaces the draft of the snapshot's note.
    virtual void save(const NoteDraftSnapshot& snapshot) = 0;
    virtual void clear(const std::string& workspaceId, const std::string& noteId) = 0;
};

class UserDefaultsNoteDraftJournal final : public NoteDraftJournalStore {
public:
    static constexpr const char* kDefaultPrefix = "corvelane.note-draft";

    UserDefaultsNoteDraftJournal(std::shared_ptr<UserDefaults> defaults, std::string prefix = kDefaultPrefix)
        : defaults_(std::move(defaults)), prefix_(std::move(prefix)) {}

    std::string key(const std::string& workspaceId, const std::string& noteId) const {
        return prefix_ + "." + workspaceId + "." + noteId;
    }
    // A save that cannot be written is dropped: a draft is a convenience, and
    // the edit itself goes on.
    void save(const NoteDraftSnapshot& snapshot) override;
    void clear(const std::string& workspaceId, const std::string& noteId) override;

private:
    std::shared_ptr<UserDefaults> defaults_;
    std::string prefix_;
};

class InMemoryNoteDraftJournal final : public NoteDraftJournalStore {
public:
    void save(const NoteDraftSnapshot& snapshot) override {
        snapshots_[snapshot.workspaceId + "." + snapshot.noteId] = snapshot;
    }
    void clear(const std::string& workspaceId, const std::string& noteId) override {
        snapshots_.erase(workspaceId + "." + noteId);
    }
    const std::map<std::string, NoteDraftSnapshot>& snapshots() const { return snapshots_; }

private:
    std::map<std::string, NoteDraftSnapshot> snapshots_;
};

}  // namespace corvelane
