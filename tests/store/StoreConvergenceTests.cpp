// Two devices that make the same things at the same time must end with the
// same rows. The changes are made as users make them, through the write
// gateway and note saves, and travel through the in-memory sync service in
// both orders of arrival.
#include "core/services/NoteTaskExtraction.h"
#include "core/store/StoreConnection.h"
#include "core/services/SmartListWrites.h"
#include "TwoDeviceFixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace corvelane;

namespace {

// Every case works in the one workspace the fake service is built for, so both devices and the
// service agree on it.
const char* const kWorkspace = test::kAccountWorkspace;
const std::set<std::string> kLocal = {"local"};

// Every table the service carries, each read in an order both devices share.
const std::pair<const char*, const char*> kSyncedTables[] = {
    {"tasks", "id"},        {"notes", "id"},       {"tags", "id"},
    {"entity_tags", "id"},  {"links", "id"},       {"smart_lists", "id"},
    {"smart_list_members", "smart_list_id, task_id"},
};

// Reads whole rows, so a difference in any column, not just a missing row, makes two devices
// unequal. SQLite cannot bind a table name or a sort column as a value, so both are joined into
// the text; the callers take them from kSyncedTables.
nlohmann::json rowsOf(SQLiteDatabase& db, const std::string& table, const std::string& order) {
    nlohmann::json rows = nlohmann::json::array();
    auto statement = db.prepare("select * from " + table + " order by " + order + ";");
    while (statement.step()) rows.push_back(statement.dictionary());
    return rows;
}

// One account's two devices and its service, fresh for each case.
class TwoDevices {
public:
    // Members are built in this order and destroyed in reverse. The folder must exist before the
    // devices open their files in it, and it must outlive them so that the files are closed before
    // it goes.
    test::TempDir dir;
    test::FakeSyncService service{kWorkspace};
    // Both clocks start at the same instant and move only when a case sets them, so neither device
    // gains an edge from being built first.
    test::Device phone{dir.file("phone.sqlite"), "2026-03-01T09:00:00Z"};
    test::Device laptop{dir.file("laptop.sqlite"), "2026-03-01T09:00:00Z"};

    // Pulls with no cursor, which asks from the very start, and takes the end position from the
    // reply. No device is involved, so reading the cursor leaves their own stored cursors as they
    // are.
    std::string serviceCursor() { return *decodeJSONText<SyncV1PullResponse>(service.pull(std::nullopt)).remoteCursor; }

    // One round: the first device finishes before the second begins. What the second sends in a
    // round can therefore reach the first only in the next one, so a single round is enough only
    // when the device that syncs first holds the news.
    void syncInOrder(bool phoneFirst) {
        test::Device& first = phoneFirst ? phone : laptop;
        test::Device& second = phoneFirst ? laptop : phone;
        first.sync(service);
        second.sync(service);
    }

    // A few rounds settle every clash; then the rows must be equal, the
    // cursors at the service's end, and one more round must leave nothing
    // to send on either device.
    void expectConverged(bool phoneFirst) {
        // One round is too few. The first device sees the second's rows in round two at the
        // earliest, and anything it sends in answer reaches the second after that.
        for (int round = 0; round < 3; ++round) syncInOrder(phoneFirst);
        for (const auto& [table, order] : kSyncedTables) {
            // The expectation does not stop the loop, so one run names every table that differs.
            EXPECT_EQ(rowsOf(StoreConnection::of(*phone.store), table, order), rowsOf(StoreConnection::of(*laptop.store), table, order))
                << table;
        }
        // Taken once the devices have settled. The extra round that follows must leave the service
        // at this same position; if a device answered a merge with a new change each time, the
        // cursor would move on.
        const std::string before = serviceCursor();
        syncInOrder(phoneFirst);
        for (test::Device* device : {&phone, &laptop}) {
            EXPECT_TRUE(device->store->pendingOutboxItems(kWorkspace).empty());
            // A refused change leaves the pending list and becomes a failed row, so an empty
            // pending list alone would also be seen after a lost change. This counts failures in
            // the whole file, whatever their workspace.
            EXPECT_EQ(StoreConnection::of(*device->store).int64("select count(*) from sync_outbox where status='failed';"), 0);
            EXPECT_EQ(device->store->syncCursor(kWorkspace), serviceCursor());
        }
        EXPECT_EQ(serviceCursor(), before) << "a settled pair sends nothing more";
    }
};

// Runs a query that yields one number straight on the device's own connection, so soft-deleted
// rows are counted unless the query leaves them out.
std::int64_t count(test::Device& device, const std::string& sql, const SQLiteValues& values = {}) {
    return StoreConnection::of(*device.store).int64(sql, values);
}

// Builds the same tag, attachment and link twice while the devices are out of touch, then expects
// one of each. The laptop's extra task shows that merging the tags also moves attachments the
// other device never had.
TEST(StoreConvergenceTest, TheSameTagAttachmentAndLinkMadeOnBothDevicesEndAsOneRowEach) {
    for (bool phoneFirst : {true, false}) {
        SCOPED_TRACE(phoneFirst ? "phone syncs first" : "laptop syncs first");
        TwoDevices pair;
        test::Device& phone = pair.phone;
        test::Device& laptop = pair.laptop;

        TaskRecord shared = phone.gateway.createTask("Pay rent", kWorkspace, "local");
        NoteRecord note = phone.gateway.createNote("Plans", "Rent is due", kWorkspace, true, true);
        // The order is fixed here, whatever the loop value, because the phone holds the shared
        // rows: it sends first, and the laptop receives them in the same round.
        pair.syncInOrder(true);
        const std::string cursorBefore = pair.serviceCursor();

        // Both clocks move to the same later time, so the duplicates made next cannot be told
        // apart by which is newer.
        phone.clock->set("2026-03-01T10:00:00Z");
        laptop.clock->set("2026-03-01T10:00:00Z");
        TagRecord phoneTag = phone.gateway.createTag("home", kWorkspace);
        phone.gateway.attachTag(phoneTag.id, "task", shared.id, kWorkspace);
        phone.gateway.linkTaskNote(shared.id, note.id, kWorkspace);
        // Only this tag is given a colour, so the two rows differ in content as well as id, and
        // the devices must agree on the colour that stays.
        TagRecord laptopTag = laptop.gateway.createTag("home", kWorkspace, "#00ff00");
        laptop.gateway.attachTag(laptopTag.id, "task", shared.id, kWorkspace);
        laptop.gateway.linkTaskNote(shared.id, note.id, kWorkspace);
        // An attachment only the laptop has must follow its tag to the winner.
        TaskRecord plants = laptop.gateway.createTask("Water plants", kWorkspace, "local");
        laptop.gateway.attachTag(laptopTag.id, "task", plants.id, kWorkspace);

        pair.expectConverged(phoneFirst);
        // Cursors are compared as numbers because text would order them wrongly: \"10\" sorts
        // before \"9\". The growth shows that the devices became equal by exchanging changes, not
        // by sending nothing.
        EXPECT_GT(std::stoll(pair.serviceCursor()), std::stoll(cursorBefore));
        // The tag with the smaller id in text order keeps the name. Either device may have made
        // it, so the case works it out instead of assuming one.
        const std::string winner = std::min(phoneTag.id, laptopTag.id);
        for (test::Device* device : {&phone, &laptop}) {
            // There is no filter on deleted_at here: the losing tag must be gone as a row, not
            // merely marked as deleted. The same holds for attachments that still name it, two
            // checks below.
            EXPECT_EQ(count(*device, "select count(*) from tags;"), 1);
            EXPECT_EQ(count(*device, "select count(*) from tags where id=?;", {winner}), 1);
            EXPECT_EQ(count(*device, "select count(*) from entity_tags where tag_id!=?;", {winner}), 0);
            EXPECT_EQ(count(*device, "select count(*) from entity_tags where entity_id=? and deleted_at is null;",
                            {shared.id}),
                      1);
            EXPECT_EQ(count(*device, "select count(*) from entity_tags where entity_id=? and deleted_at is null;",
                            {plants.id}),
                      1);
            EXPECT_EQ(count(*device, "select count(*) from links where relation_type='related';"), 1);
            EXPECT_EQ(device->store->listTags(kWorkspace).size(), 1u);
        }
    }
}

// A clash reached by renaming must end like one reached by creating. The task carries both tags
// before the merge, so once they become one tag, two attachments would say the same thing and must
// end as one live row.
TEST(StoreConvergenceTest, ATagRenamedOnOneDeviceToANameMadeOnTheOtherEndsAsOneTag) {
    for (bool phoneFirst : {true, false}) {
        SCOPED_TRACE(phoneFirst ? "phone syncs first" : "laptop syncs first");
        TwoDevices pair;
        test::Device& phone = pair.phone;
        test::Device& laptop = pair.laptop;

        TaskRecord task = phone.gateway.createTask("Pay rent", kWorkspace, "local");
        TagRecord old = phone.gateway.createTag("house", kWorkspace);
        phone.gateway.attachTag(old.id, "task", task.id, kWorkspace);
        pair.syncInOrder(true);
        // No sync runs between this rename and the laptop's new tag, so each device takes the name
        // \"home\" without knowing of the other.
        phone.gateway.renameTag(old.id, kWorkspace, "home", old.revision);
        TagRecord made = laptop.gateway.createTag("home", kWorkspace);
        laptop.gateway.attachTag(made.id, "task", task.id, kWorkspace);

        pair.expectConverged(phoneFirst);
        for (test::Device* device : {&phone, &laptop}) {
            EXPECT_EQ(count(*device, "select count(*) from tags where name='home';"), 1);
            // Either tag may survive. If the renamed tag has the smaller id it stays under its new
            // name; otherwise the laptop's new tag takes over its attachment.
            EXPECT_EQ(count(*device, "select count(*) from tags where id=?;", {std::min(old.id, made.id)}), 1);
            EXPECT_EQ(count(*device, "select count(*) from entity_tags where deleted_at is null;"), 1);
        }
    }
}

// Saving a note reads tasks out of its text, while sync brings the same tasks as rows of their
// own. The receiving device must match lines to those rows, or each save there would make every
// task a second time.
TEST(StoreConvergenceTest, ANoteSavedOnTheOtherDeviceKeepsTheTasksThatCameWithIt) {
    // Three lines make three tasks, and the indented third becomes a child of the second.
    const std::string body = "- [ ] Buy milk #home\n- [ ] Call bob\n  - [ ] Find his number\n";
    for (bool phoneFirst : {true, false}) {
        SCOPED_TRACE(phoneFirst ? "phone syncs first" : "laptop syncs first");
        TwoDevices pair;
        test::Device& phone = pair.phone;
        test::Device& laptop = pair.laptop;

        NoteRecord note = phone.gateway.createNote("Plans", body, kWorkspace, true, true);
        pair.syncInOrder(true);
        // Everything after this counts from three, so the case stops here if the tasks did not
        // arrive with the note.
        ASSERT_EQ(count(laptop, "select count(*) from tasks;"), 3);

        laptop.clock->set("2026-03-01T10:00:00Z");
        NoteRecord onLaptop = laptop.store->note(note.id, kWorkspace, false);
        NoteRecord saved = laptop.gateway.updateNote(note.id, kWorkspace, "Plans", body, onLaptop.revision, true,
                                                     true, {}, kLocal);
        EXPECT_EQ(count(laptop, "select count(*) from tasks;"), 3) << "an unchanged save makes no task";
        auto extracted = extractedTasks(*laptop.store, note.id, kWorkspace);
        ASSERT_EQ(extracted.size(), 3u) << "each line is tied to the task that came with it";
        // The tasks come in line order, so index 1 is \"Call bob\" and index 2 is \"Find his
        // number\". The parent must be the received row's id, which shows that nesting survives
        // the match too.
        EXPECT_EQ(extracted[2].task.parentId, extracted[1].task.id);

        // Then a real edit on the laptop within the same second, queued
        // behind the unchanged save: one line done, one line new. The
        // service refuses the second save as stale, and the later edit wins.
        laptop.gateway.updateNote(note.id, kWorkspace, "Plans", "- [ ] Buy milk #home\n- [x] Call bob\n"
                                  "  - [ ] Find his number\n- [ ] Pay rent\n",
                                  saved.revision, true, true, {}, kLocal);
        pair.expectConverged(phoneFirst);
        for (test::Device* device : {&phone, &laptop}) {
            // The three tasks that came with the note plus the new \"Pay rent\" make four. A fifth
            // would mean that the edited line was taken for a new task.
            EXPECT_EQ(count(*device, "select count(*) from tasks;"), 4);
            EXPECT_EQ(count(*device, "select count(*) from tasks where title='Call bob' and status='completed';"), 1);
            EXPECT_EQ(count(*device, "select count(*) from links where relation_type='note-extracted-task' and "
                                     "deleted_at is null;"),
                      4);
        }
        // The phone saves what it received, unchanged: still the same tasks.
        NoteRecord onPhone = phone.store->note(note.id, kWorkspace, false);
        // Uses the revision just read from the phone's own copy, since the laptop's saves have
        // moved the note on from the revision it was created with.
        phone.gateway.updateNote(note.id, kWorkspace, onPhone.title, onPhone.bodyMarkdown, onPhone.revision, true,
                                 true, {}, kLocal);
        EXPECT_EQ(count(phone, "select count(*) from tasks;"), 4);
        EXPECT_EQ(extractedTasks(*phone.store, note.id, kWorkspace).size(), 4u);
        // Even a save that changes no text may give the phone something to send, so the pair has
        // to settle once more.
        pair.expectConverged(phoneFirst);
    }
}

TEST(StoreConvergenceTest, ATagDeletedOnOneDeviceAndMadeAgainOnTheOtherEndsLiveWithItsAttachment) {
    // Both make "home" before either has pulled. The one whose tag wins the
    // name (the smaller id) deletes it; the other tags a task with its own.
    // The winner must come back for that live attachment, on both devices.
    for (bool phoneFirst : {true, false}) {
        SCOPED_TRACE(phoneFirst ? "phone syncs first" : "laptop syncs first");
        TwoDevices pair;
        // The task is made on the laptop, so the round after it runs laptop first and the phone
        // has the task before the tags are made.
        TaskRecord task = pair.laptop.gateway.createTask("Water plants", kWorkspace, "local");
        pair.syncInOrder(false);

        TagRecord phoneTag = pair.phone.gateway.createTag("home", kWorkspace);
        TagRecord laptopTag = pair.laptop.gateway.createTag("home", kWorkspace);
        // The roles follow the ids, not the devices. If the phone's tag sorts first, the phone
        // deletes its own tag and the laptop tags the task; otherwise the two swap.
        const bool phoneWins = phoneTag.id < laptopTag.id;
        test::Device& deleter = phoneWins ? pair.phone : pair.laptop;
        test::Device& tagger = phoneWins ? pair.laptop : pair.phone;
        const TagRecord& winner = phoneWins ? phoneTag : laptopTag;
        const TagRecord& loser = phoneWins ? laptopTag : phoneTag;
        deleter.gateway.deleteTag(winner.id, kWorkspace, winner.revision);
        // The attachment names the losing tag, whose id will not survive, so the merge has to
        // point it at the winner as well as bring the winner back.
        tagger.gateway.attachTag(loser.id, "task", task.id, kWorkspace);

        pair.expectConverged(phoneFirst);
        for (test::Device* device : {&pair.phone, &pair.laptop}) {
            EXPECT_EQ(count(*device, "select count(*) from tags;"), 1);
            EXPECT_EQ(count(*device, "select count(*) from tags where id=? and deleted_at is null;", {winner.id}), 1);
            EXPECT_EQ(count(*device, "select count(*) from entity_tags where entity_id=? and tag_id=? and "
                                     "deleted_at is null;",
                            {task.id, winner.id}),
                      1);
            EXPECT_EQ(device->store->listTags(kWorkspace).size(), 1u);
        }
    }
}

TEST(StoreConvergenceTest, SmartListsAndMembershipsTravelWhole) {
    TwoDevices pair;
    test::Device& phone = pair.phone;
        test::Device& laptop = pair.laptop;
    TaskRecord task = phone.gateway.createTask("Pay rent", kWorkspace, "local");
    SmartListRecord list = createSmartList(phone.gateway, "Money", SmartListFilters{}, std::nullopt,
                                           SmartListOperator::and_, true, std::nullopt, 2.0, std::nullopt,
                                           std::nullopt, "#ff0000", 3, kWorkspace);
    // The task and the list come from the same device, so the membership travels with both rows it
    // refers to.
    setSmartListMembership(phone.gateway, list.id, task.id, false, std::nullopt, kWorkspace);
    pair.expectConverged(true);
    // The comparison of tables would also pass if both were empty, so this makes sure that the
    // membership really reached the laptop.
    EXPECT_EQ(count(laptop, "select count(*) from smart_list_members where smart_list_id=?;", {list.id}), 1);
}

// A remote list change, or a membership change, naming a list another
// workspace holds is refused like any row of another workspace.
TEST(RemoteSmartListWorkspaceTest, AListOfAnotherWorkspaceIsNeverChanged) {
    test::TempDir dir;
    SQLiteTaskStore store(dir.file("store.sqlite"));
    SQLiteDatabase& db = StoreConnection::of(store);
    for (const char* ws : {"ws_other", "ws_mine"}) {
        db.run("insert into workspaces (id, name, created_at, updated_at) values (?, 'W', 't', 't');", {ws});
    }
    // Only the list belongs to the other workspace. The task below belongs to ws_mine, so a
    // refused membership can be put down to the list alone.
    db.run("insert into smart_lists (id, workspace_id, name, filters_json, created_at, updated_at) "
           "values ('sml_1', 'ws_other', 'Theirs', '{}', 'c', 'u');");
    db.run("insert into tasks (id, workspace_id, title, created_at, updated_at) values ('tsk_1', 'ws_mine', 't', "
           "'c', 'u');");
    // The payload claims ws_mine, the same workspace the change is applied to, so comparing those
    // two finds nothing wrong. The refusal has to come from looking up who holds the stored list.
    const nlohmann::json list = {{"id", "sml_1"},        {"workspace_id", "ws_mine"}, {"name", "Mine"},
                                 {"filters_json", "{}"}, {"created_at", "c"},         {"updated_at", "u2"}};
    // The id of a membership is the list id and the task id joined by a colon.
    const nlohmann::json member = {{"id", "sml_1:tsk_1"},  {"workspace_id", "ws_mine"}, {"smart_list_id", "sml_1"},
                                   {"task_id", "tsk_1"}, {"excluded", true},         {"updated_at", "u2"}};
    const struct {
        const char* type;
        const char* id;
        const char* operation;
        const nlohmann::json& payload;
    } cases[] = {
        {"smart_list", "sml_1", "upsert", list},
        {"smart_list", "sml_1", "delete", list},
        {"smart_list_member", "sml_1:tsk_1", "upsert", member},
        {"smart_list_member", "sml_1:tsk_1", "delete", member},
    };
    // Taken once, before the loop, so each case is held against the same starting state and
    // nothing a case leaves behind can pass as part of the next one's start.
    const nlohmann::json before = test::storeSnapshot(db);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.operation);
        auto error = test::storeError(
            [&] { store.applyRemote(test::remoteChange(c.type, c.id, c.operation, c.payload), "ws_mine"); });
        // Stops the case when no error came, because the next line reads the error's value.
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, SQLiteTaskStoreError::invalidField("workspace_id"));
        EXPECT_EQ(test::storeSnapshot(db), before);
    }
}

}  // namespace
