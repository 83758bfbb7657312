// Two devices of one account (TwoDeviceFixture.h) exchanging rows written
// by hand the way the write gateway writes them.
#include "core/store/SyncPayloads.h"
#include "core/store/StoreConnection.h"
#include "TwoDeviceFixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace corvelane;

namespace {

// Both devices and the service use this one workspace, which is what lets a row written on one
// device reach the other.
const char* const kWorkspace = test::kAccountWorkspace;

using test::FakeSyncService;

// The shared device, with the hand-made edits these tests write.
struct Device : test::Device {
    using test::Device::Device;

    // A local edit as the write gateway makes one: raised revision, the
    // clock's time, and the pending "update" row with the row's payload.
    void editTask(const std::string& id, const std::function<void(TaskRecord&)>& change) {
        // Reading, writing and queueing share one transaction, so a changed row cannot be left
        // unqueued. The payload is built after the revision and time are raised, since the
        // receiving side orders edits by them.
        store->transaction([&] {
            TaskRecord task = store->task(id, kWorkspace);
            change(task);
            task.revision += 1;
            task.updatedAt = clock->nowISO8601();
            store->updateTask(task);
            store->enqueueOutbox(kWorkspace, "task", id, "update", syncPayload(task), task.updatedAt);
        });
    }
    // The workspace is ensured first because this can be the first write on a fresh device, as it
    // is for the laptop below. recordNoteWrite takes the place of the direct enqueueOutbox call in
    // editTask.
    NoteRecord createNote(const std::string& id, const std::string& title) {
        NoteRecord note;
        note.id = id;
        note.workspaceId = kWorkspace;
        note.title = title;
        note.bodyMarkdown = "- [ ] first line";
        note.source = "local";
        note.createdAt = note.updatedAt = clock->nowISO8601();
        store->transaction([&] {
            store->ensureWorkspace(kWorkspace, note.updatedAt);
            store->insertNote(note);
            store->recordNoteWrite(note, "create");
        });
        return note;
    }
    // The revision goes up by exactly one, as in editTask. Two devices that edit the same synced
    // note therefore reach equal revisions, and only their clocks tell the edits apart.
    void editNote(const std::string& id, const std::function<void(NoteRecord&)>& change) {
        store->transaction([&] {
            NoteRecord note = store->note(id, kWorkspace, true);
            change(note);
            note.revision += 1;
            note.updatedAt = clock->nowISO8601();
            store->updateNote(note, true);
            store->recordNoteWrite(note, "update");
        });
    }
    // The tag is queued before its attachment, so the other device gets the tag before the row
    // that names it. graphPayload is given only a table and an id, so the row has to be inserted
    // before it is called.
    void createTag(const std::string& id, const std::string& name, const std::string& taskId) {
        const std::string now = clock->nowISO8601();
        store->transaction([&] {
            StoreConnection::of(*store).run("insert into tags(id,workspace_id,name,created_at,updated_at,revision) "
                                  "values(?,?,?,?,?,0);",
                                  {id, kWorkspace, name, now, now});
            store->enqueueOutbox(kWorkspace, "tag", id, "create", store->graphPayload("tags", id, kWorkspace), now);
            // The id is built from the tag's: tag_home gives et_tag_home, the key the tests look
            // the row up by.
            StoreConnection::of(*store).run("insert into entity_tags(id,workspace_id,entity_type,entity_id,tag_id,created_at) "
                                  "values(?,?,'task',?,?,?);",
                                  {"et_" + id, kWorkspace, taskId, id, now});
            store->enqueueOutbox(kWorkspace, "entity_tag", "et_" + id, "create",
                                 store->graphPayload("entity_tags", "et_" + id, kWorkspace), now);
        });
    }
};

// Phone and laptop have their own database files and clocks and meet only through service. dir is
// declared first so that it outlives both devices.
class TwoDeviceSyncTest : public ::testing::Test {
protected:
    test::TempDir dir;
    FakeSyncService service{kWorkspace};
    Device phone{dir.file("phone.sqlite"), "2026-03-01T09:00:00Z"};
    Device laptop{dir.file("laptop.sqlite"), "2026-03-01T09:00:00Z"};

    // Both devices hold the same rows, column for column.
    void expectSameRows(const std::string& table, const std::string& id) {
        auto onPhone = phone.row(table, id);
        // Without this check, a row missing on both devices would compare as equal nulls and pass.
        ASSERT_FALSE(onPhone.is_null()) << table << " " << id;
        EXPECT_EQ(onPhone, laptop.row(table, id)) << table << " " << id;
    }
    void syncBothTwice() {
        // The phone goes first, so what the laptop sends in round one can reach the phone only in
        // round two.
        for (int round = 0; round < 2; ++round) {
            phone.sync(service);
            laptop.sync(service);
        }
    }
};

TEST_F(TwoDeviceSyncTest, WritesOnEitherDeviceArriveWholeOnTheOther) {
    TaskRecord task = phone.gateway.createTask("Pay rent", kWorkspace, "local");
    // The task is edited before the first sync, so its create and its update wait in the phone's
    // outbox together.
    phone.editTask(task.id, [](TaskRecord& t) {
        t.dueAt = "2026-03-05";
        t.description = "bank / transfer";
        t.priority = "high";
    });
    NoteRecord note = laptop.createNote("nte_shared", "Plans");
    syncBothTwice();
    expectSameRows("tasks", task.id);
    expectSameRows("notes", note.id);
    EXPECT_EQ(laptop.row("tasks", task.id)["due_at"], "2026-03-05");
    EXPECT_EQ(phone.row("notes", note.id)["body_markdown"], "- [ ] first line");

    // Each device now edits a different row, so neither change meets a concurrent one.
    laptop.clock->set("2026-03-01T10:00:00Z");
    laptop.editTask(task.id, [](TaskRecord& t) {
        t.status = TaskStatus::completed;
        t.completedAt = "2026-03-01T10:00:00Z";
        t.description.reset();
    });
    phone.clock->set("2026-03-01T10:00:00Z");
    phone.editNote(note.id, [](NoteRecord& n) { n.bodyMarkdown = "rewritten on the phone"; });
    phone.createTag("tag_home", "home", task.id);
    syncBothTwice();
    expectSameRows("tasks", task.id);
    expectSameRows("notes", note.id);
    expectSameRows("tags", "tag_home");
    expectSameRows("entity_tags", "et_tag_home");
    EXPECT_EQ(phone.row("tasks", task.id)["status"], "completed");
    // A cleared field has to travel as an explicit null; if it were left out, the phone would keep
    // its old text.
    EXPECT_EQ(phone.row("tasks", task.id)["description"], nullptr);
    EXPECT_EQ(laptop.row("notes", note.id)["body_markdown"], "rewritten on the phone");

    // Archiving travels as an update carrying deleted_at; a graph delete as a delete.
    laptop.clock->set("2026-03-01T11:00:00Z");
    laptop.editTask(task.id, [](TaskRecord& t) { t.deletedAt = "2026-03-01T11:00:00Z"; });
    // No enqueueOutbox call is needed here: softDeleteGraph queues the delete itself, or the phone
    // would not see it below.
    laptop.store->transaction(
        [&] { laptop.store->softDeleteGraph("entity_tags", "et_tag_home", kWorkspace, "2026-03-01T11:00:00Z"); });
    syncBothTwice();
    expectSameRows("tasks", task.id);
    expectSameRows("entity_tags", "et_tag_home");
    EXPECT_EQ(phone.row("tasks", task.id)["deleted_at"], "2026-03-01T11:00:00Z");
    EXPECT_EQ(phone.row("entity_tags", "et_tag_home")["deleted_at"], "2026-03-01T11:00:00Z");
    // Items marked failed are counted separately, because an empty pending list alone would not
    // reveal them.
    for (Device* device : {&phone, &laptop}) {
        EXPECT_TRUE(device->store->pendingOutboxItems(kWorkspace).empty());
        EXPECT_EQ(StoreConnection::of(*device->store).int64("select count(*) from sync_outbox where status = 'failed';"), 0);
    }
}

TEST_F(TwoDeviceSyncTest, ConcurrentEditsOfOneTaskAndOneNoteEndTheSameInBothOrders) {
    struct Case {
        const char* what;
        bool phoneSyncsFirst;
        const char* phoneTime;
        const char* laptopTime;
        const char* winner;
    };
    // In the first row the laptop's push is refused, but 10:05:00.250 is later than 10:00, so its
    // edit is queued again and wins. In the second the laptop's 10:00 loses to the phone's 10:05
    // and the server's copy replaces it. In the last row times and revisions are equal, so the
    // copy that reached the server first stays, which is the laptop's.
    const Case cases[] = {
        {"later edit pushed second wins by requeue", true, "2026-03-01T10:00:00Z", "2026-03-01T10:05:00.250Z",
         "laptop"},
        {"later edit pushed first keeps the server copy", true, "2026-03-01T10:05:00Z", "2026-03-01T10:00:00Z",
         "phone"},
        {"laptop first, later phone edit requeued", false, "2026-03-01T10:05:00Z", "2026-03-01T10:00:00Z", "phone"},
        {"laptop first, equal times keep the server copy", false, "2026-03-01T10:00:00Z", "2026-03-01T10:00:00Z",
         "laptop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the phone's clock goes back, as only the phone writes before both clocks are set
        // for the case.
        phone.clock->set("2026-03-01T09:00:00Z");
        TaskRecord task = phone.gateway.createTask("Shared task", kWorkspace, "local");
        // Building the note's id from the new task's id gives each case a note of its own.
        NoteRecord note = phone.createNote("nte_" + task.id, "Shared note");
        syncBothTwice();
        expectSameRows("tasks", task.id);

        phone.clock->set(c.phoneTime);
        laptop.clock->set(c.laptopTime);
        // All four edits are made before either device syncs, so both sides build on the same
        // server sequence and the second push has a stale base.
        phone.editTask(task.id, [](TaskRecord& t) { t.title = "phone"; });
        laptop.editTask(task.id, [](TaskRecord& t) { t.title = "laptop"; });
        phone.editNote(note.id, [](NoteRecord& n) { n.title = "phone"; });
        laptop.editNote(note.id, [](NoteRecord& n) { n.title = "laptop"; });
        if (c.phoneSyncsFirst) {
            phone.sync(service);
            laptop.sync(service);
        } else {
            laptop.sync(service);
            phone.sync(service);
        }
        // An edit that was queued again still has to reach the server and then the other device.
        syncBothTwice();

        expectSameRows("tasks", task.id);
        expectSameRows("notes", note.id);
        EXPECT_EQ(phone.row("tasks", task.id)["title"], c.winner);
        EXPECT_EQ(phone.row("notes", note.id)["title"], c.winner);
        for (Device* device : {&phone, &laptop}) {
            EXPECT_TRUE(device->store->pendingOutboxItems(kWorkspace).empty());
        }
    }
    // In each of the four cases one task and one note are pushed second, so 4 x 2 gives at least 8
    // refusals. This proves that the conflict path was taken and the edits did not merely arrive
    // one after the other.
    EXPECT_GE(service.refusals, 8);
}

}  // namespace
