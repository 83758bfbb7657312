/*
 * Exercises the model's user actions on a real database file: completing tasks, capturing text,
 * saving notes and reloading lists. The fixture's gateway and its side store work on the same file
 * as the model, so tests use them to prepare rows, inject failures and read back what was stored.
 * Changes made that way stay unknown to the model until it reloads, which an action such as
 * toggleTask triggers. Several tests set an error message or draft text first, to see whether the
 * action clears or keeps it.
 */
#include "ModelOnFile.h"
#include "core/store/StoreConnection.h"

#include "app/shell/ErrorReport.h"
#include "core/services/SmartListWrites.h"

namespace corvelane {
namespace {

using test::ModelOnFile;
constexpr const char* kLocal = "wsp_macos_local";

// Keeps the store's order, and callers compare against exact lists, so a change in how tags are
// sorted shows up here.
std::vector<std::string> tagNames(SQLiteTaskStore& store, const std::string& taskId) {
    std::vector<std::string> names;
    for (const auto& tag : store.tags("task", taskId, kLocal)) names.push_back(tag.name);
    return names;
}

struct RecurringSetup {
    TaskRecord task;
    std::string listL;
    std::string listM;
};

// Builds a daily task with tags A and B that is included in list L and excluded from list M. The
// toggle tests rely on exactly two tag rows and on these opposite memberships.
RecurringSetup arrangeRecurringTask(ModelOnFile& fixture) {
    TaskFields fields;
    fields.title = "Water plants";
    fields.recurrence = "FREQ=DAILY";
    fields.dueAt = "2026-03-01";
    auto task = fixture.gateway.createTask("Water plants", kLocal, "local", std::nullopt, fields);
    for (const char* name : {"A", "B"}) {
        auto tag = fixture.gateway.createTag(name, kLocal);
        fixture.gateway.attachTag(tag.id, "task", task.id, kLocal);
    }
    auto make = [&](const char* name) {
        return createSmartList(fixture.gateway, name, SmartListFilters{}, std::nullopt, SmartListOperator::and_, false,
                               std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, kLocal)
            .id;
    };
    RecurringSetup setup{task, make("L"), make("M")};
    // The false and true here are the excluded flag: L takes the task in, M shuts it out.
    setSmartListMembership(fixture.gateway, setup.listL, task.id, false, std::nullopt, kLocal);
    setSmartListMembership(fixture.gateway, setup.listM, task.id, true, std::nullopt, kLocal);
    return setup;
}

TEST(WorkspaceModelToggle, ARecurringCompletionCarriesTagsAndIncludedMembershipsOver) {
    ModelOnFile fixture;
    const auto setup = arrangeRecurringTask(fixture);
    auto model = fixture.open();
    ASSERT_TRUE(model->ready());
    // An old message is planted so that the check after the toggle shows that success clears it.
    model->errorMessage.set("earlier");
    model->toggleTask(model->tasks().at(0));

    EXPECT_EQ(model->errorMessage(), std::nullopt);
    ASSERT_EQ(model->tasks().size(), 2u);
    const TaskRecord* next = nullptr;
    for (const auto& task : model->tasks()) {
        if (task.id == setup.task.id) EXPECT_EQ(task.status, TaskStatus::completed);
        else next = &task;
    }
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->status, TaskStatus::open);
    // One day after 2026-03-01 under FREQ=DAILY. The due date had no time, and the next one has
    // none either.
    EXPECT_EQ(next->dueAt, "2026-03-02");
    EXPECT_EQ(tagNames(*fixture.side, next->id), (std::vector<std::string>{"A", "B"}));
    auto inL = smartListMemberships(*fixture.side, setup.listL, kLocal);
    auto inM = smartListMemberships(*fixture.side, setup.listM, kLocal);
    // The completed task and its successor. The new membership is an inclusion and has no manual
    // position.
    ASSERT_EQ(inL.size(), 2u);
    EXPECT_TRUE(std::any_of(inL.begin(), inL.end(), [&](const SmartListMembership& m) {
        return m.taskId == next->id && !m.excluded && !m.manualOrder;
    }));
    // The exclusion stays with the completed task and is not copied to the next one.
    ASSERT_EQ(inM.size(), 1u);
    EXPECT_EQ(inM[0].taskId, setup.task.id);

    // Reopening makes no further instance.
    const TaskRecord completed = *std::find_if(model->tasks().begin(), model->tasks().end(),
                                               [&](const TaskRecord& t) { return t.id == setup.task.id; });
    // Passes a copy, since the reload inside the toggle replaces the list the record came from.
    model->toggleTask(completed);
    EXPECT_EQ(model->tasks().size(), 2u);
    EXPECT_EQ(fixture.side->task(setup.task.id, kLocal).status, TaskStatus::open);
}

TEST(WorkspaceModelToggle, AFaultInsideTheCompletionLeavesNoNewRow) {
    ModelOnFile fixture;
    const auto setup = arrangeRecurringTask(fixture);
    auto model = fixture.open();
    // Preparing the task already queued entries, so the test compares with this count and not with
    // zero.
    const auto outboxBefore = fixture.count("select count(*) from sync_outbox;");
    // The second tag attachment of the new instance fails.
    StoreConnection::of(*fixture.side).execute(
        "create trigger fail_tag before insert on entity_tags "
        "when (select count(*) from entity_tags) >= 3 begin select raise(abort, 'injected fault'); end;");
    // The original task owns two tag rows. Attaching A to the new instance makes three, and
    // attaching B then meets the trigger's limit and aborts. By that time part of the new instance
    // is written, so the checks below need the whole completion to be one transaction.
    model->toggleTask(model->tasks().at(0));

    EXPECT_EQ(model->errorMessage(), std::string("本地读写失败：sqlite(\"injected fault\")。未保存的草稿会保留，请重试。"));
    EXPECT_EQ(fixture.count("select count(*) from tasks;"), 1);
    EXPECT_EQ(fixture.side->task(setup.task.id, kLocal).status, TaskStatus::open);
    // The queued changes must roll back with the rows, or sync would send a completion that never
    // happened.
    EXPECT_EQ(fixture.count("select count(*) from sync_outbox;"), outboxBefore);
}

TEST(WorkspaceModelToggle, PlainTasksCompleteAndReopenAndReadOnlySourcesAreLeftAlone) {
    ModelOnFile fixture;
    fixture.gateway.createTask("Plain", kLocal, "local");
    fixture.gateway.createTask("Imported", kLocal, "ics");
    auto model = fixture.open();
    ASSERT_EQ(model->tasks().size(), 2u);
    // The toggle of the imported task must return before it touches anything, so this message has
    // to survive it.
    model->errorMessage.set("kept");
    // Picks the task by source because the order of the two is not fixed.
    const TaskRecord imported = model->tasks().at(1).source == "ics" ? model->tasks().at(1) : model->tasks().at(0);
    model->toggleTask(imported);
    EXPECT_EQ(model->errorMessage(), "kept");
    EXPECT_EQ(fixture.side->task(imported.id, kLocal).status, TaskStatus::open);

    const TaskRecord plain = model->tasks().at(0).source == "local" ? model->tasks().at(0) : model->tasks().at(1);
    model->toggleTask(plain);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(fixture.side->task(plain.id, kLocal).status, TaskStatus::completed);
    EXPECT_EQ(model->tasks().size(), 2u);
    // Reads the task again, because `plain` was copied before the completion and still says open.
    model->toggleTask(fixture.side->task(plain.id, kLocal));
    EXPECT_EQ(fixture.side->task(plain.id, kLocal).status, TaskStatus::open);
}

// The text yields three parts: the date words become the due date, the # words become tags, and
// the remaining 开会 is the title.
TEST(WorkspaceModelCapture, CapturesTitleDueDateAndTagsReusingExactNames) {
    ModelOnFile fixture;
    fixture.gateway.createTag("工作", kLocal);
    // A near miss: 周会X begins with 周会, but only an exact name may be reused.
    fixture.gateway.createTag("周会X", kLocal);
    auto model = fixture.open();
    model->isTaskComposerPresented.set(true);
    model->taskTitle.set("明天下午3点 开会 #工作 #周会");
    model->createTask();

    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->taskTitle(), "");
    EXPECT_FALSE(model->isTaskComposerPresented());
    ASSERT_EQ(model->tasks().size(), 1u);
    const auto& task = model->tasks()[0];
    EXPECT_EQ(task.title, "开会");
    EXPECT_EQ(task.source, "local");
    ASSERT_TRUE(task.dueAt);
    // Skips the ten characters of the date, so the check covers 下午3点 as 15:00 without depending on
    // which day 明天 falls.
    EXPECT_EQ(task.dueAt->substr(10), "T15:00:00");
    // The order is not the typed one, in which 工作 comes first.
    EXPECT_EQ(tagNames(*fixture.side, task.id), (std::vector<std::string>{"周会", "工作"}));
    EXPECT_EQ(fixture.count("select count(*) from tags where name = '工作';"), 1);
    // The two existing tags plus a new 周会, while 工作 was reused.
    EXPECT_EQ(fixture.count("select count(*) from tags;"), 3);
}

TEST(WorkspaceModelCapture, AnEmptyTitleOrAFaultWritesNothingAndKeepsTheText) {
    ModelOnFile fixture;
    auto model = fixture.open();
    // Once the tag is taken out no title is left, so the capture is refused and the text stays for
    // the user to correct.
    model->taskTitle.set("#only");
    model->createTask();
    EXPECT_EQ(model->errorMessage(), std::string(ErrorReport::kInvalidTaskTitle));
    EXPECT_EQ(model->taskTitle(), "#only");
    EXPECT_EQ(fixture.count("select count(*) from tasks;"), 0);

    StoreConnection::of(*fixture.side).execute(
        "create trigger fail_tag before insert on entity_tags begin select raise(abort, 'injected fault'); end;");
    model->taskTitle.set("明天 开会 #新标签");
    // The trigger fails the tag attachment. Zero tasks, tags and outbox entries afterwards show
    // that the capture is all or nothing.
    model->createTask();
    EXPECT_EQ(model->errorMessage(), std::string("本地读写失败：sqlite(\"injected fault\")。未保存的草稿会保留，请重试。"));
    EXPECT_EQ(model->taskTitle(), "明天 开会 #新标签");
    EXPECT_EQ(fixture.count("select count(*) from tasks;"), 0);
    EXPECT_EQ(fixture.count("select count(*) from tags;"), 0);
    EXPECT_EQ(fixture.count("select count(*) from sync_outbox;"), 0);
}

// The steps build on each other: each relies on the note revision and editor state left by the one
// before.
TEST(WorkspaceModelNotes, SaveWritesClearsTheDraftAndHandlesConflictsAndRefusals) {
    ModelOnFile fixture;
    auto note = fixture.gateway.createNote("Plan", "first", kLocal, true, true);
    // Plants a draft in the journal, so the later check can show that a successful save removes
    // it.
    fixture.journal->save({kLocal, note.id, "Plan", "draft", 1});
    auto model = fixture.open();
    model->editNote(note);

    // Nothing changed: nothing written, and sections switch.
    EXPECT_TRUE(model->save());
    model->switchSection(WorkspaceModel::Section::notes);
    EXPECT_EQ(model->section(), WorkspaceModel::Section::notes);

    // The editor hook returns the current text and whether an input composition is in progress.
    // save() takes the body from here, so the test does not set noteBody itself.
    model->editorSnapshot = [] { return std::make_pair(std::string("second"), false); };
    EXPECT_TRUE(model->save());
    EXPECT_EQ(fixture.side->note(note.id, kLocal, false).bodyMarkdown, "second");
    EXPECT_FALSE(model->isDirty());
    EXPECT_TRUE(fixture.journal->snapshots().empty());
    // Exactly one step up, so the earlier save without changes did not raise the revision.
    EXPECT_EQ(model->savedNote()->revision, note.revision + 1);

    // Composition in progress: refused.
    model->editorSnapshot = [] { return std::make_pair(std::string("third"), true); };
    EXPECT_FALSE(model->save());
    EXPECT_EQ(model->errorMessage(), std::string(ErrorReport::kComposing));

    // Another connection wins the revision race.
    fixture.gateway.updateNote(note.id, kLocal, "Plan", "elsewhere", note.revision + 1, true, true, {}, {"local"});
    model->editorSnapshot = [] { return std::make_pair(std::string("mine"), false); };
    // The side update was based on revision + 1, the one the model last saved, and moved the
    // stored note past it. Saving "mine" over that would lose "elsewhere", so the model keeps both
    // texts as a conflict.
    EXPECT_FALSE(model->save());
    EXPECT_EQ(model->errorMessage(), std::string(ErrorReport::kChooseVersion));
    ASSERT_TRUE(model->noteConflict());
    EXPECT_EQ(model->noteConflict()->localBody, "mine");
    EXPECT_EQ(model->noteConflict()->remote.bodyMarkdown, "elsewhere");
    EXPECT_EQ(model->noteBody(), "mine");
    // Leaving the note is refused while the conflict is open, and openTaskFilter below is held
    // back in the same way. Otherwise the unsaved text could be left behind.
    model->switchSection(WorkspaceModel::Section::tasks);
    EXPECT_EQ(model->section(), WorkspaceModel::Section::notes);
    model->openTaskFilter(WorkspaceModel::TaskFilter::today);
    EXPECT_EQ(model->taskFilter(), WorkspaceModel::TaskFilter::open);

    // An archived note cannot be edited.
    auto stored = fixture.side->note(note.id, kLocal, false);
    // Archiving needs the current revision, which is why the note was read again after the side
    // update.
    auto archived = fixture.gateway.archiveNote(note.id, kLocal, stored.revision);
    model->editNote(archived);
    EXPECT_FALSE(model->save());
    EXPECT_EQ(model->errorMessage(), std::string(ErrorReport::kArchivedNote));
}

TEST(WorkspaceModelReload, AFailingListEndsTheReloadWithoutASnapshot) {
    ModelOnFile fixture;
    fixture.gateway.createTask("New", kLocal, "local");
    auto model = fixture.open();
    ASSERT_EQ(model->tasks().size(), 1u);
    model->flushWidgetSnapshot();
    ASSERT_TRUE(std::filesystem::exists(fixture.home.snapshotFile()));
    // With the first file removed, a file found later must come from a new write.
    std::filesystem::remove(fixture.home.snapshotFile());
    // Added beside the model, so it shows up only if the reload gets as far as the notes.
    fixture.gateway.createNote("N", "body", kLocal, false, false);
    // The customers query now fails, which stops the reload partway while the toggle's own write
    // still succeeds.
    StoreConnection::of(*fixture.side).execute("alter table customers rename to customers_gone;");
    int refreshes = 0;
    model->menuBarRefresh = [&] { ++refreshes; };

    model->toggleTask(model->tasks()[0]);
    EXPECT_TRUE(model->errorMessage() && model->errorMessage()->find("customers") != std::string::npos)
        << model->errorMessage().value_or("<none>");
    // Lists before the failing one are replaced, later ones are not.
    ASSERT_EQ(model->tasks().size(), 1u);
    EXPECT_EQ(model->tasks()[0].status, TaskStatus::completed);
    EXPECT_EQ(model->notes().size(), 1u);
    // The menu bar is refreshed only after a complete reload, as is the snapshot.
    EXPECT_EQ(refreshes, 0);
    model->flushWidgetSnapshot();
    EXPECT_FALSE(std::filesystem::exists(fixture.home.snapshotFile()));

    StoreConnection::of(*fixture.side).execute("alter table customers_gone rename to customers;");
    // With the table back, one toggle clears the error, refreshes the menu bar once and allows a
    // snapshot again.
    model->toggleTask(model->tasks()[0]);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(refreshes, 1);
    model->flushWidgetSnapshot();
    EXPECT_TRUE(std::filesystem::exists(fixture.home.snapshotFile()));
}

TEST(WorkspaceModelReload, ASelectedSmartListStaysOnlyWhileItIsLoaded) {
    ModelOnFile fixture;
    auto list = createSmartList(fixture.gateway, "L", SmartListFilters{}, std::nullopt, SmartListOperator::and_, false,
                                std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, kLocal);
    fixture.gateway.createTask("T", kLocal, "local");
    auto model = fixture.open();
    model->selectedSmartListId.set(list.id);
    // The toggle is used for its reload, which has to keep a selection whose list is still there.
    model->toggleTask(model->tasks()[0]);
    EXPECT_EQ(model->selectedSmartListId(), list.id);
    archiveSmartList(fixture.gateway, list.id, kLocal);
    // The archive was made beside the model, so the selection is dropped only at this reload. The
    // task is read fresh so that the toggle gets its stored state.
    model->toggleTask(fixture.side->task(model->tasks()[0].id, kLocal));
    EXPECT_EQ(model->selectedSmartListId(), std::nullopt);
}

}  // namespace
}  // namespace corvelane
