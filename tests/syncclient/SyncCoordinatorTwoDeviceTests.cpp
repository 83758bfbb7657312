// Two store files as two devices of one account, each with its own
// coordinator, talking to one loopback fake account service over HTTP.
// Concurrent edits of one task and one note must end in equal whole rows on
// both, with the later edit winning, whichever step of a run fails first.
#include "FaultVfs.h"
#include "SyncFixture.h"

#include <gtest/gtest.h>

using namespace corvelane;
using namespace corvelane::test;

namespace {

const std::string kPush = "/api/v1/sync/push";
const std::string kPull = "/api/v1/sync/pull";

class SyncCoordinatorTwoDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { FaultVfs::install(); }
};

TEST_F(SyncCoordinatorTwoDeviceTest, ConcurrentEditsEndInEqualRowsWhateverStepFails) {
    struct Case {
        const char* what;
        // Arms the fault for the phone's first run; returns what disarms it.
        std::function<std::function<void()>(FakeAccountService&, const TempDir&)> arm;
    };
    const Case cases[] = {
        {"no fault", [](FakeAccountService&, const TempDir&) { return std::function<void()>([] {}); }},
        {"push dropped before the service reads it",
         [](FakeAccountService& s, const TempDir&) {
             s.scriptNext(kPush, FakeReply::dropped());
             s.scriptNext(kPush, FakeReply::dropped());
             return std::function<void()>([] {});
         }},
        {"push taken, answer lost",
         [](FakeAccountService& s, const TempDir&) {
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
             FaultVfs::setDiskFull(phoneDir.path().string());
             return std::function<void()>([] { FaultVfs::clearDiskFull(); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir phoneDir;
        TempDir laptopDir;
        FakeAccountService service(kSyncWorkspace);
        SyncDevice phone(phoneDir.file("phone.sqlite"), service);
        SyncDevice laptop(laptopDir.file("laptop.sqlite"), service);

        TaskRecord task = phone.createTask("shared task");
        NoteRecord note = phone.createNote("nte_shared", "shared note");
        ASSERT_EQ(phone.sync(), SyncState::succeeded());
        ASSERT_EQ(laptop.sync(), SyncState::succeeded());
        ASSERT_EQ(laptop.row("tasks", task.id)["title"], "shared task");

        phone.clock->set("2026-03-01T10:00:00Z");
        laptop.clock->set("2026-03-01T10:05:00Z");
        phone.editTask(task.id, [](TaskRecord& t) {
            t.title = "phone";
            t.description = "from the phone";
        });
        laptop.editTask(task.id, [](TaskRecord& t) {
            t.title = "laptop";
            t.priority = "high";
        });
        phone.editNote(note.id, [](NoteRecord& n) { n.title = "phone"; });
        laptop.editNote(note.id, [](NoteRecord& n) { n.title = "laptop"; });

        auto disarm = c.arm(service, phoneDir);
        const SyncState faulted = phone.sync();
        disarm();
        if (std::string(c.what) != "no fault") {
            EXPECT_EQ(faulted.kind(), SyncState::Kind::failed);
        }

        // Past any pause; then every run goes through.
        phone.clock->set("2026-03-01T10:10:00Z");
        laptop.clock->set("2026-03-01T10:10:00Z");
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(laptop.sync(), SyncState::succeeded()) << "round " << round;
            EXPECT_EQ(phone.sync(), SyncState::succeeded()) << "round " << round;
        }
        for (const auto& [table, id] : {std::pair<std::string, std::string>{"tasks", task.id}, {"notes", note.id}}) {
            const auto onPhone = phone.row(table, id);
            ASSERT_FALSE(onPhone.is_null()) << table;
            EXPECT_EQ(onPhone, laptop.row(table, id)) << table;
            EXPECT_EQ(onPhone["title"], "laptop") << table << ": the later edit wins";
        }
        EXPECT_EQ(phone.row("tasks", task.id)["priority"], "high");
        for (SyncDevice* device : {&phone, &laptop}) {
            EXPECT_TRUE(device->pending().empty());
            EXPECT_EQ(device->count("select count(*) from sync_outbox where status = 'failed';"), 0);
        }
    }
}

}  // namespace
