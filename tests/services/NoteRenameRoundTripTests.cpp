// A task renamed anywhere must read back from its note line: saving the note
// unchanged afterwards keeps exactly the tasks it had, each on its line.
#include "support/TestEngine.h"
#include "core/services/NoteTaskExtraction.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/WriteGateway.h"
#include "support/NoteFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace corvelane;

namespace {

const std::set<std::string> kLocal = {"local"};

class NoteRenameRoundTripTest : public test::NoteStoreTest {
protected:
    WriteGateway gateway{store, clock, standardNoteWriteHooks(*test::testEngine())};

    std::set<std::string> extractedIds(const NoteRecord& note) {
        std::set<std::string> ids;
        for (const auto& record : extractedTasks(*store, note.id, kWorkspace)) ids.insert(record.task.id);
        return ids;
    }

    // Renames the first line's task to `title`, saves the note as it then
    // reads, and checks that the same tasks stay tied to the note. Returns
    // the title the task holds.
    std::string renameAndSave(const std::string& body, const std::string& title) {
        NoteRecord note = gateway.createNote("Plan", body, kWorkspace, true, true);
        auto records = extractedTasks(*store, note.id, kWorkspace);
        EXPECT_FALSE(records.empty());
        if (records.empty()) return {};
        const std::set<std::string> before = extractedIds(note);
        const std::int64_t tasksBefore = rows("tasks");
        TaskRecord renamed = records.front().task;
        TaskFields fields;
        fields.title = title;
        fields.scheduledAt = renamed.scheduledAt;
        fields.dueAt = renamed.dueAt;
        renamed = gateway.updateTask(renamed.id, kWorkspace, fields, renamed.revision, kLocal);

        NoteRecord current = store->note(note.id, kWorkspace, false);
        gateway.updateNote(note.id, kWorkspace, current.title, current.bodyMarkdown, current.revision, true, true,
                           {}, kLocal);
        EXPECT_EQ(rows("tasks"), tasksBefore) << "body: " << current.bodyMarkdown;
        EXPECT_EQ(extractedIds(note), before) << "body: " << current.bodyMarkdown;
        EXPECT_EQ(store->task(renamed.id, kWorkspace).title, renamed.title);
        EXPECT_EQ(store->task(renamed.id, kWorkspace).deletedAt, std::nullopt);
        return renamed.title;
    }
};

TEST_F(NoteRenameRoundTripTest, TitlesTheLineSyntaxReadsDifferentlyReadBackWhole) {
    const struct {
        const char* title;
        const char* stored;
    } cases[] = {
        {"Pay #rent", "Pay #rent"},
        {"Alpha 📅 2025-01-01", "Alpha 📅 2025-01-01"},
        {"Alpha 🔁 every day", "Alpha 🔁 every day"},
        {"#urgent", "#urgent"},
        {"Two\nlines", "Two lines"},
        {"Windows\r\nbreak", "Windows break"},
        {"Old\rMac", "Old Mac"},
        {"Line\u2028separator", "Line\u2028separator"},
        {"Para\u2029graph", "Para\u2029graph"},
        {"\"Pay #rent\"", "\"Pay #rent\""},
        {"Back\\slash #x", "Back\\slash #x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(renameAndSave("- [ ] Alpha ⏳ 2025-03-05 #home\n- [ ] Beta", c.title), c.stored);
        EXPECT_EQ(renameAndSave("- [ ] Alpha", c.title), c.stored);
    }
}

TEST_F(NoteRenameRoundTripTest, RenamingBackToAPlainTitleDropsTheQuotes) {
    NoteRecord note = gateway.createNote("Plan", "- [ ] Alpha 📅 2025-03-05", kWorkspace, true, true);
    TaskRecord task = extractedTasks(*store, note.id, kWorkspace).front().task;
    TaskFields fields;
    fields.title = "Pay #rent";
    fields.dueAt = task.dueAt;
    task = gateway.updateTask(task.id, kWorkspace, fields, task.revision, kLocal);
    EXPECT_EQ(store->note(note.id, kWorkspace, false).bodyMarkdown, "- [ ] \"Pay #rent\" 📅 2025-03-05");
    fields.title = "Pay rent";
    task = gateway.updateTask(task.id, kWorkspace, fields, task.revision, kLocal);
    EXPECT_EQ(store->note(note.id, kWorkspace, false).bodyMarkdown, "- [ ] Pay rent 📅 2025-03-05");
}

// Titles drawn from the pieces that trip the line syntax: fields, tags,
// emoji, quotes, line breaks and separators.
TEST_F(NoteRenameRoundTripTest, GeneratedTitlesKeepTheirTasksAfterAnUnchangedSave) {
    const char* const pieces[] = {"Pay",    "rent", "#rent", "#urgent", "📅",   "⏳",         "🔁",  "2025-01-01",
                                  "09:30",  "every", "day",  "\"",      "\\",   "\"quoted\"", "C#",  "#中文",
                                  "\n",     "\r\n", "\u2028", "\u2029", "🎒",   "@home",      "⏰",  "`#code`"};
    std::mt19937 random(20250304);
    int checked = 0;
    for (int round = 0; round < 60; ++round) {
        std::string title;
        const int count = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i) {
            if (i > 0) title += " ";
            title += pieces[random() % std::size(pieces)];
        }
        SCOPED_TRACE(title);
        // Titles of only dates or repeat words are refused as empty task
        // lines by the syntax; the rename itself is still checked.
        try {
            renameAndSave("- [ ] Alpha #home\n  - [ ] Child", title);
            ++checked;
        } catch (const SQLiteTaskStoreError& error) {
            EXPECT_EQ(error.errorCase(), SQLiteTaskStoreError::Case::invalidTaskTitle) << error.describe();
        }
    }
    EXPECT_GT(checked, 40);
}

}  // namespace
