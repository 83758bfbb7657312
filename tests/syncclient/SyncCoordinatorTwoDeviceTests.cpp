// Two store files as two devices of one account, each with its own
// coordinator, talking to one loopback fake account service over HTTP.
// Concurrent edits of one task and one note must end in equal whole rows on
// both, with the later edit winning, whichever step of a run fails first;
// two edits made within one second keep the second; a tag deleted on one
// device and made again on the other stays the user's live tag; customers
// and messages never stop a run.
#include "FaultVfs.h"
#include "SyncFixture.h"

#include "core/base/JSONText.h"
#include "core/base/TaskSourceSets.h"
#include "core/services/CustomerMessageOperations.h"

#include <gtest/gtest.h>

using namespace corvelane;
using namespace corvelane::test;

namespace {

// Scripted replies, lost answers and the list of recorded requests are all keyed by path, so a
// fault set for push leaves pull alone.
const std::string kPush = "/api/v1/sync/push";
const std::string kPull = "/api/v1/sync/pull";

class SyncCoordinatorTwoDeviceTest : public ::testing::Test {
protected:
    // Runs ahead of each test body, so the fault layer is in place before any SyncDevice opens its
    // store file.
    void SetUp() override { FaultVfs::install(); }
};

TEST_F(SyncCoordinatorTwoDeviceTest, ConcurrentEditsEndInEqualRowsWhateverStepFails) {
    struct Case {
        const char* what;
        // Arms the fault for the phone's first run; returns what disarms it.
        std::function<std::function<void()>(FakeAccountService&, const TempDir&)> arm;
    };
    // The cases share one ending: whatever the phone's first run lost, the later runs must bring
    // both devices to the same rows.
    const Case cases[] = {
        {"no fault", [](FakeAccountService&, const TempDir&) { return std::function<void()>([] {}); }},
        {"push dropped before the service reads it",
         [](FakeAccountService& s, const TempDir&) {
             // Two drops are queued, so a second push in the same run would be dropped as well.
             s.scriptNext(kPush, FakeReply::dropped());
             s.scriptNext(kPush, FakeReply::dropped());
             return std::function<void()>([] {});
         }},
        {"push taken, answer lost",
         [](FakeAccountService& s, const TempDir&) {
             // Unlike a dropped push, the service has already taken the phone's edits here while
             // the phone has no answer for them, so the later runs must cope with edits the
             // service knows.
             s.loseNextAnswers(kPush, 2);
             return std::function<void()>([] {});
         }},
        {"push rate limited",
         [](FakeAccountService& s, const TempDir&) {
             s.scriptNext(kPush, FakeReply::text(429, "later"));
             return std::function<void()>([] {});
         }},
        {"pull fails with 500",
         [](FakeAccountService& s, const TempDir&) {
             s.scriptNext(kPull, FakeReply::json(500, "{}"));
             return std::function<void()>([] {});
         }},
        {"pull answer lost",
         [](FakeAccountService& s, const TempDir&) {
             s.loseNextAnswers(kPull, 2);
             return std::function<void()>([] {});
         }},
        {"disk full on the phone",
         [](FakeAccountService&, const TempDir& phoneDir) {
             // The fault is given the phone's directory only. That is why this test keeps each
             // device in its own TempDir, where the others put both stores in one.
             FaultVfs::setDiskFull(phoneDir.path().string());
             return std::function<void()>([] { FaultVfs::clearDiskFull(); });
         }},
    };
    // Directories, service and devices are made anew for each case, so no scripted reply or stored
    // row carries over into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir phoneDir;
        TempDir laptopDir;
        FakeAccountService service(kSyncWorkspace);
        SyncDevice phone(phoneDir.file("phone.sqlite"), service);
        SyncDevice laptop(laptopDir.file("laptop.sqlite"), service);

        TaskRecord task = phone.createTask("shared task");
        NoteRecord note = phone.createNote("nte_shared", "shared note");
        // The phone must run first, since the laptop can only pull what the service already has.
        // The laptop's edits below read the shared rows from its own store.
        ASSERT_EQ(phone.sync(), SyncState::succeeded());
        ASSERT_EQ(laptop.sync(), SyncState::succeeded());
        ASSERT_EQ(laptop.row("tasks", task.id)["title"], "shared task");

        // The clocks stand still, so the edits are stamped exactly 10:00 and 10:05. No sync runs
        // between them, so neither device knows of the other's edit.
        phone.clock->set("2026-03-01T10:00:00Z");
        laptop.clock->set("2026-03-01T10:05:00Z");
        phone.editTask(task.id, [](TaskRecord& t) {
            t.title = "phone";
            t.description = "from the phone";
        });
        // Each device also changes a task field the other leaves alone, description against
        // priority, so mixing the two edits on only one device would show up as unequal rows.
        laptop.editTask(task.id, [](TaskRecord& t) {
            t.title = "laptop";
            t.priority = "high";
        });
        phone.editNote(note.id, [](NoteRecord& n) { n.title = "phone"; });
        laptop.editNote(note.id, [](NoteRecord& n) { n.title = "laptop"; });

        // Armed only after the setup runs and the local edits, so the fault meets this one run. A
        // full disk set any earlier could stop the edits themselves from being stored.
        auto disarm = c.arm(service, phoneDir);
        const SyncState faulted = phone.sync();
        disarm();
        // Wrapped in std::string because comparing two const char pointers with != would compare
        // addresses, not text.
        if (std::string(c.what) != "no fault") {
            EXPECT_EQ(faulted.kind(), SyncState::Kind::failed);
        }

        // Past any pause; then every run goes through.
        phone.clock->set("2026-03-01T10:10:00Z");
        // Moving the clock does not change which edit is later, as both rows already carry their
        // stamped times.
        laptop.clock->set("2026-03-01T10:10:00Z");
        // In round 0 the laptop's 10:05 edit goes out before the phone tries again with its 10:00
        // one. Round 1 gives the laptop a run after the phone's.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(laptop.sync(), SyncState::succeeded()) << "round " << round;
            EXPECT_EQ(phone.sync(), SyncState::succeeded()) << "round " << round;
        }
        for (const auto& [table, id] : {std::pair<std::string, std::string>{"tasks", task.id}, {"notes", note.id}}) {
            const auto onPhone = phone.row(table, id);
            // row() gives null for a missing row, and two missing rows would compare equal, so
            // presence is checked first.
            ASSERT_FALSE(onPhone.is_null()) << table;
            // row() selects every column, so this compares revision and times too, not just the
            // edited fields.
            EXPECT_EQ(onPhone, laptop.row(table, id)) << table;
            EXPECT_EQ(onPhone["title"], "laptop") << table << ": the later edit wins";
        }
        EXPECT_EQ(phone.row("tasks", task.id)["priority"], "high");
        for (SyncDevice* device : {&phone, &laptop}) {
            EXPECT_TRUE(device->pending().empty());
            // Checked beside the pending list so that an edit the device gave up on cannot pass
            // for one that was sent.
            EXPECT_EQ(device->count("select count(*) from sync_outbox where status = 'failed';"), 0);
        }
    }
}

// Both devices run until neither has anything left to send.
void syncUntilSettled(SyncDevice& first, SyncDevice& second) {
    // The number of rounds is fixed, and the checks after the loop are what prove that nothing is
    // left. The first argument runs first in each round, so the order of the arguments matters to
    // callers.
    for (int round = 0; round < 4; ++round) {
        EXPECT_EQ(first.sync(), SyncState::succeeded()) << "round " << round;
        EXPECT_EQ(second.sync(), SyncState::succeeded()) << "round " << round;
    }
    for (SyncDevice* device : {&first, &second}) {
        EXPECT_TRUE(device->pending().empty());
        EXPECT_EQ(device->count("select count(*) from sync_outbox where status = 'failed';"), 0);
    }
}

TEST_F(SyncCoordinatorTwoDeviceTest, TwoEditsWithinOneSecondKeepTheSecondOnBothDevices) {
    struct Case {
        const char* table;
        std::function<std::string(SyncDevice&)> make;
        std::function<void(SyncDevice&, const std::string&, const std::string&)> edit;
    };
    const Case cases[] = {
        {"tasks", [](SyncDevice& d) { return d.createTask("made").id; },
         [](SyncDevice& d, const std::string& id, const std::string& title) {
             // The task is read afresh inside the same queue job that updates it, so the second
             // edit starts from the first one's row and passes its revision. Copying all fields
             // leaves everything but the title as it was.
             d.onStore([&] {
                 TaskRecord task = d.store->task(id, kSyncWorkspace);
                 TaskFields fields = task.fields();
                 fields.title = title;
                 d.gateway->updateTask(id, kSyncWorkspace, fields, task.revision,
                                       TaskSourceCatalog::fieldEditableSources());
             });
         }},
        {"notes", [](SyncDevice& d) { return d.createNote("nte_same_second", "made").id; },
         [](SyncDevice& d, const std::string& id, const std::string& title) {
             d.editNote(id, [&](NoteRecord& n) { n.title = title; });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        TempDir dir;
        FakeAccountService service(kSyncWorkspace);
        SyncDevice phone(dir.file("phone.sqlite"), service);
        SyncDevice laptop(dir.file("laptop.sqlite"), service);
        const std::string id = c.make(phone);
        ASSERT_EQ(phone.sync(), SyncState::succeeded());
        ASSERT_EQ(laptop.sync(), SyncState::succeeded());

        // Both edits carry the same update time and go in one push.
        phone.clock->set("2026-03-01T10:00:00Z");
        c.edit(phone, id, "first edit");
        c.edit(phone, id, "last edit");
        // The creation was sent by the sync above, so these two rows are the two edits. Were they
        // folded into one row, the same-second case would not be tested at all.
        ASSERT_EQ(phone.pending().size(), 2u);
        syncUntilSettled(phone, laptop);

        const auto onPhone = phone.row(c.table, id);
        EXPECT_EQ(onPhone["title"], "last edit");
        EXPECT_EQ(onPhone, laptop.row(c.table, id));
        // Equal rows alone would also result if the service had simply accepted both edits. This
        // proves that the run went through a refusal and recovered.
        EXPECT_GE(service.withSync([](FakeSyncService& sync) { return sync.refusals; }), 1)
            << "the second edit met the service's refusal";
    }
}

TEST_F(SyncCoordinatorTwoDeviceTest, ATagDeletedOnOneDeviceAndMadeAgainOnTheOtherStaysTheUsersLiveTag) {
    // Both make "Home" before either has pulled; the device whose tag has the
    // smaller id (it wins the name everywhere) deletes it, the other tags a
    // task with its own. Then the other way round.
    for (bool deletedTagWins : {true, false}) {
        SCOPED_TRACE(deletedTagWins ? "the deleted tag has the smaller id" : "the live tag has the smaller id");
        TempDir dir;
        FakeAccountService service(kSyncWorkspace);
        SyncDevice phone(dir.file("phone.sqlite"), service);
        SyncDevice laptop(dir.file("laptop.sqlite"), service);
        TaskRecord task = laptop.createTask("Water the plants");
        ASSERT_EQ(laptop.sync(), SyncState::succeeded());
        ASSERT_EQ(phone.sync(), SyncState::succeeded());

        // Neither device syncs between here and the delete, so each holds its own "Home" under a
        // different id.
        TagRecord phoneTag = phone.onStore([&] { return phone.gateway->createTag("Home", kSyncWorkspace); });
        TagRecord laptopTag = laptop.onStore([&] { return laptop.gateway->createTag("Home", kSyncWorkspace); });
        const bool phoneSmaller = phoneTag.id < laptopTag.id;
        // Which id is smaller is known only once both tags exist, so the roles are chosen
        // afterwards. If the phone's id is smaller, the phone deletes when deletedTagWins is true
        // and the laptop deletes when it is false.
        SyncDevice& deleter = phoneSmaller == deletedTagWins ? phone : laptop;
        SyncDevice& tagger = &deleter == &phone ? laptop : phone;
        const TagRecord deleted = &deleter == &phone ? phoneTag : laptopTag;
        const TagRecord kept = &deleter == &phone ? laptopTag : phoneTag;
        deleter.onStore([&] { deleter.gateway->deleteTag(deleted.id, kSyncWorkspace, deleted.revision); });
        // Works on either device because both already hold the task from the first two runs.
        tagger.onStore([&] { tagger.gateway->attachTag(kept.id, "task", task.id, kSyncWorkspace); });

        // The deleter runs alone first, so its side reaches the service before the tagger has sent
        // its live tag.
        ASSERT_EQ(deleter.sync(), SyncState::succeeded());
        syncUntilSettled(tagger, deleter);

        // The smaller id wins even if that tag was the deleted one. With ids a and b, a deleted
        // and b attached, both devices must end with a live and the task pointing to a.
        const std::string winner = std::min(phoneTag.id, laptopTag.id);
        for (SyncDevice* device : {&phone, &laptop}) {
            // Counts deleted rows too, so the losing tag's row must be gone, not just marked as
            // deleted.
            EXPECT_EQ(device->count("select count(*) from tags;"), 1);
            EXPECT_EQ(device->text("select id from tags where deleted_at is null;"), winner);
            EXPECT_EQ(device->text("select tag_id from entity_tags where entity_id = '" + task.id +
                                   "' and deleted_at is null;"),
                      winner)
                << "the task keeps its tag";
            EXPECT_EQ(device->onStore([&] { return device->store->listTags(kSyncWorkspace).size(); }), 1u);
        }
        EXPECT_EQ(phone.row("tags", winner), laptop.row("tags", winner));
    }
}

TEST_F(SyncCoordinatorTwoDeviceTest, CustomersAndMessagesStayOnTheirDeviceAndEveryRunSucceeds) {
    TempDir dir;
    FakeAccountService service(kSyncWorkspace);
    SyncDevice phone(dir.file("phone.sqlite"), service);
    SyncDevice laptop(dir.file("laptop.sqlite"), service);
    const auto customer = phone.onStore(
        [&] { return createReactCustomer(*phone.store, {{"display_name", "Ada"}}, kSyncWorkspace, SystemClock()); });
    phone.onStore([&] {
        createReactMessage(*phone.store,
                           {{"sender_type", "customer"}, {"customer_id", customer["id"]}, {"body_text", "hello"}},
                           kSyncWorkspace, SystemClock());
    });
    TaskRecord task = phone.createTask("Call Ada back");
    // Counts rows that are both pending and never attempted, so a row that was tried and put back
    // would lower the number. The expected 2 is one customer row and one message row.
    const auto kept = [&] {
        return phone.count(
            "select count(*) from sync_outbox where entity_type in ('customer', 'message') and status = 'pending' "
            "and attempted_at is null;");
    };
    ASSERT_EQ(kept(), 2);

    // The rows stay pending, so several runs show that they do not block a later run either.
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(phone.sync(), SyncState::succeeded()) << "run " << run;
        EXPECT_EQ(laptop.sync(), SyncState::succeeded()) << "run " << run;
    }
    EXPECT_EQ(kept(), 2) << "never sent, never marked";
    EXPECT_EQ(laptop.row("tasks", task.id)["title"], "Call Ada back");
    // Looks at the pushes of both devices. The laptop's copy of the task, checked just above,
    // shows that this list is not empty.
    for (const auto& request : service.requestsTo(kPush)) {
        for (const auto& item : decodeJSONText<SyncV1PushBatch>(request.body).items) {
            EXPECT_TRUE(item.entityType == "task") << item.entityType;
        }
    }
}

}  // namespace
