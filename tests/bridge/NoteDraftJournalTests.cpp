// The note draft journal: one entry per note, kept as data in the user
// defaults, and decoded back to an equal snapshot.
#include "app/bridge/NoteDraftJournal.h"
#include "platform/UserDefaults.h"
#include "support/FixedSeconds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvelane {
namespace {

// The body mixes a multi-byte character, a slash and double quotes, so a round trip also covers
// UTF-8 and JSON escaping.
NoteDraftSnapshot draft(std::string workspace, std::string note, std::string title, double savedAt) {
    return NoteDraftSnapshot{std::move(workspace), std::move(note), std::move(title), "body \xE2\x9C\x93 / \"q\"", savedAt};
}

TEST(NoteDraftJournal, StoresOneDataEntryPerNote) {
    test::TempDir dir;
    auto defaults = std::make_shared<UserDefaults>(dir.path() / "defaults.json", test::fixedSeconds());
    UserDefaultsNoteDraftJournal journal(defaults);
    journal.save(draft("wsp_1", "nte_1", "first", 10.25));
    // Same workspace and note as the line above, so this replaces the first entry. The fractional
    // seconds must survive encoding, because the decoded snapshot is compared for equality.
    journal.save(draft("wsp_1", "nte_1", "second", 788918400.123456));
    journal.save(draft("wsp_1", "nte_2", "other", 1));

    const std::string key = "corvelane.note-draft.wsp_1.nte_1";
    EXPECT_EQ(journal.key("wsp_1", "nte_1"), key);
    EXPECT_EQ(defaults->stringForKey(key), std::nullopt);  // data, never text
    // A second UserDefaults on the same path sees only what reached the file, so the save must
    // have been written out and not just held in memory.
    auto bytes = UserDefaults(dir.path() / "defaults.json", test::fixedSeconds()).dataForKey(key);
    ASSERT_TRUE(bytes);
    auto decoded = NoteDraftSnapshot::decode(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, draft("wsp_1", "nte_1", "second", 788918400.123456));
    auto object = nlohmann::json::parse(bytes->begin(), bytes->end());
    EXPECT_EQ(object.size(), 5u);
    EXPECT_TRUE(object["savedAt"].is_number());

    journal.clear("wsp_1", "nte_1");
    // Clearing a note that has no entry must do nothing, and the entry for nte_2 has to survive
    // both calls.
    journal.clear("wsp_1", "nte_missing");
    EXPECT_FALSE(defaults->contains(key));
    EXPECT_TRUE(defaults->contains("corvelane.note-draft.wsp_1.nte_2"));
}

TEST(NoteDraftJournal, DecodingNeedsAllFiveKeys) {
    auto bytesOf = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    EXPECT_TRUE(NoteDraftSnapshot::decode(
        bytesOf(R"({"workspaceId":"w","noteId":"n","title":"t","body":"b","savedAt":-1.5})")));
    EXPECT_FALSE(NoteDraftSnapshot::decode(bytesOf(R"({"workspaceId":"w","noteId":"n","title":"t","body":"b"})")));
    // A savedAt of the wrong type is refused like a missing one: the string "1" is not converted
    // to a number. Input that is not JSON gives an empty result instead of an exception.
    EXPECT_FALSE(NoteDraftSnapshot::decode(
        bytesOf(R"({"workspaceId":"w","noteId":"n","title":"t","body":"b","savedAt":"1"})")));
    EXPECT_FALSE(NoteDraftSnapshot::decode(bytesOf("not json")));
}

// The key joins workspace and note with a dot, so "a.b" with "c" and "a" with "b.c" both become
// "a.b.c". The later save replaces the earlier one, and clearing through either pair removes the
// shared entry.
TEST(NoteDraftJournal, DottedIdentifiersCanShareAKey) {
    InMemoryNoteDraftJournal journal;
    journal.save(draft("a.b", "c", "one", 1));
    journal.save(draft("a", "b.c", "two", 2));
    ASSERT_EQ(journal.snapshots().size(), 1u);
    EXPECT_EQ(journal.snapshots().at("a.b.c").title, "two");
    journal.clear("a.b", "c");
    EXPECT_TRUE(journal.snapshots().empty());
}

}  // namespace
}  // namespace corvelane
