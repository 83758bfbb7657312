// Every write channel in one table: the affected item its reply carries
// (kind, where its id comes from, deleted, archived, and whether its row is
// the written row, the note row without body, null or a set), the
// envelope's "workspace_id", and, for the channels that answer without an
// envelope, that none is added.
#include "ReadsFixture.h"
#include "core/services/CustomerMessageOperations.h"
#include "core/services/EntityLinks.h"
#include "core/services/TaskQuadrants.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvelane::test {
namespace {

using nlohmann::json;

// The rows each case may name, made fresh for every case.
struct World {
    // All are ids except tagName, which is kept because the rename channel finds a tag by its old
    // name. The entityTag joins the tag to the task, and the link joins the note to the task.
    std::string task, archivedTask, note, otherNote, archivedNote, customer, message, tag, tagName, entityTag, link, list;
};

// What the reply must hold. With null the item's row is null and nothing else is added; with set
// the row is also null, but a rows array comes beside it; with noEnvelope the reply has no
// affected key at all.
enum class Row { written, noteWithoutBody, null, set, noEnvelope };

// One channel and the reply expected of it. The input is a function because the table is built
// before any test runs, while the ids it needs exist only once the fixture has filled its World.
struct ItemCase {
    const char* channel;
    std::function<json(const World&)> input;
    // Left empty, with a null id function, in the noEnvelope rows; the test returns before it
    // reads either.
    const char* entityType;
    // The item's id given the world and the reply.
    std::function<std::string(const World&, const json&)> id;
    bool deleted;
    bool archived;
    Row row;
};
// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ItemCase. It makes a failure name the channel rather than dump the struct's bytes.
void PrintTo(const ItemCase& row, std::ostream* out) { *out << row.channel; }

// For channels that make a new record, whose id is not known before the call. Channels acting on
// an existing record compare with an id from the World instead, which also shows that the right
// record was touched.
std::string replyId(const World&, const json& reply) { return reply["id"]; }

// ReadsTest already brings the googletest base class, so only the parameter interface is added.
// TestWithParam would bring in a second one.
class AffectedItemTable : public ReadsTest, public ::testing::WithParamInterface<ItemCase> {
protected:
    // Runs anew for each table row. Records that refer to others come last: the entity tag needs
    // the tag and the task, the link needs the note and the task, and the quadrant needs the task.
    AffectedItemTable() {
        world.task = gateway->createTask("T", workspace, "local").id;
        TaskRecord archived = gateway->createTask("TA", workspace, "local");
        // Archiving takes the record's revision, so the whole record from the create call is kept
        // until here, not just its id.
        world.archivedTask = gateway->archiveTask(archived.id, workspace, archived.revision).id;
        world.note = gateway->createNote("N", "body", workspace, false, false).id;
        world.otherNote = gateway->createNote("O", "", workspace, false, false).id;
        NoteRecord archivedNote = gateway->createNote("NA", "", workspace, false, false);
        world.archivedNote = gateway->archiveNote(archivedNote.id, workspace, archivedNote.revision).id;
        world.customer = json(createReactCustomer(*store, {{"display_name", "C"}}, workspace, SystemClock()))["id"];
        world.message = json(createReactMessage(*store, {{"sender_type", "me"}}, workspace, SystemClock()))["id"];
        world.tagName = "work";
        world.tag = gateway->createTag(world.tagName, workspace).id;
        gateway->attachTag(world.tag, "task", world.task, workspace);
        // The id is read back from the listing. Taking the first entry relies on this attachment
        // being the only one in the workspace, so any further tag attached above would need a
        // lookup by id.
        world.entityTag = store->listEntityTags(workspace).at(0)["id"];
        // Two table rows depend on exactly this pair of ends: linking the same note and task again
        // must answer with this link's id, and unlinking by the ends must report it.
        world.link = json(linkReactEntities(*store, "note", world.note, "task", world.task, "related-to",
                                            workspace, SystemClock()))["id"];
        // Gives the channel that removes a quadrant something to remove.
        setReactTaskQuadrant(*store, world.task, "q1", std::nullopt, workspace, SystemClock());
        world.list = call("create_database_smart_list", {{"input", {{"name", "L"}}}})["id"];
    }
    World world;
};

// For archive_database_task, the input is the id of world.task; the reply must then hold one item
// of type task with that id, deleted false, archived true, and a row equal to the rest of the
// reply.
TEST_P(AffectedItemTable, ReplyCarriesTheChannelsItem) {
    const auto& row = GetParam();
    const json reply = call(row.channel, {{"input", row.input(world)}});
    if (row.row == Row::noEnvelope) {
        // A reply that is not an object, such as an array, passes as well, since it cannot carry
        // an envelope.
        EXPECT_FALSE(reply.is_object() && reply.contains("affected")) << reply.dump();
        return;
    }
    EXPECT_EQ(reply["workspace_id"], workspace);
    // These two checks stop the test on failure because the next step indexes into the array, and
    // indexing a const json does not check that the key or element exists.
    ASSERT_TRUE(reply.contains("affected")) << reply.dump();
    ASSERT_EQ(reply["affected"].size(), 1u) << reply.dump();
    const json& item = reply["affected"][0];
    EXPECT_EQ(item["entity_type"], row.entityType);
    EXPECT_EQ(item["id"], row.id(world, reply));
    EXPECT_EQ(item["deleted"], row.deleted);
    EXPECT_EQ(item["archived"], row.archived);
    // The item's row cannot contain the envelope it sits in, so that key is taken out before
    // comparing. The workspace_id stays, so the row must carry it too.
    json written = reply;
    written.erase("affected");
    switch (row.row) {
        case Row::written:
            EXPECT_EQ(item["row"], written);
            // The five keys are entity_type, id, deleted, archived and row. Counting them rejects
            // any extra key, such as the rows of a set.
            EXPECT_EQ(item.size(), 5u);
            break;
        case Row::noteWithoutBody:
            ASSERT_TRUE(item["row"].is_object());
            EXPECT_EQ(item["row"]["id"], reply["id"]);
            EXPECT_EQ(item["row"]["title"], reply["title"]);
            // The body is left out of the item only; the reply itself must still have it, as the
            // next check shows.
            EXPECT_FALSE(item["row"].contains("body_markdown"));
            EXPECT_TRUE(reply.contains("body_markdown"));
            break;
        case Row::null:
            EXPECT_EQ(item["row"], nullptr);
            EXPECT_EQ(item.size(), 5u);
            break;
        case Row::set:
            // The keys are not counted here, because rows comes in addition to the usual five.
            EXPECT_EQ(item["row"], nullptr);
            EXPECT_TRUE(item["rows"].is_array());
            break;
        // Not reached, since such rows return early; it keeps the switch complete over the enum.
        case Row::noEnvelope: break;
    }
}

// An empty object has to be asked for by name, because json{} is null.
json object() { return json::object(); }

// Each row gets a fresh World, so rows do not affect one another and their order is free: one may
// archive the task that the next one updates. Archiving a task returns its row while archiving a
// note returns null, and only the channels that remove an entity tag, a link or a quadrant expect
// deleted to be true.
const ItemCase kCases[] = {
    // Tasks.
    {"create_database_task", [](const World&) { return json{{"title", "A"}}; }, "task", replyId, false, false,
     Row::written},
    {"create_database_task_from_message", [](const World&) { return object(); }, "task", replyId, false, false,
     Row::written},
    {"update_database_task", [](const World& w) { return json{{"id", w.task}, {"title", "B"}}; }, "task",
     [](const World& w, const json&) { return w.task; }, false, false, Row::written},
    {"archive_database_task", [](const World& w) { return json{{"id", w.task}}; }, "task",
     [](const World& w, const json&) { return w.task; }, false, true, Row::written},
    {"restore_database_task", [](const World& w) { return json{{"id", w.archivedTask}}; }, "task",
     [](const World& w, const json&) { return w.archivedTask; }, false, false, Row::written},
    {"update_database_tasks",
     [](const World& w) { return json{{"inputs", json::array({{{"id", w.task}, {"title", "B"}}})}}; }, "", nullptr,
     false, false, Row::noEnvelope},
    {"purge_database_task", [](const World& w) { return json{{"id", w.archivedTask}}; }, "", nullptr, false, false,
     Row::noEnvelope},
    // Customers and messages answer with the store's object.
    {"create_database_customer", [](const World&) { return json{{"display_name", "D"}}; }, "", nullptr, false,
     false, Row::noEnvelope},
    {"update_database_customer", [](const World& w) { return json{{"id", w.customer}, {"display_name", "E"}}; }, "",
     nullptr, false, false, Row::noEnvelope},
    {"archive_database_customer", [](const World& w) { return json{{"id", w.customer}}; }, "", nullptr, false, false,
     Row::noEnvelope},
    {"create_database_message", [](const World&) { return json{{"sender_type", "system"}}; }, "", nullptr, false,
     false, Row::noEnvelope},
    {"archive_database_message", [](const World& w) { return json{{"id", w.message}}; }, "", nullptr, false, false,
     Row::noEnvelope},
    // Notes.
    {"create_database_note", [](const World&) { return json{{"title", "M"}}; }, "note", replyId, false, false,
     Row::noteWithoutBody},
    {"update_database_note", [](const World& w) { return json{{"id", w.note}, {"title", "M"}}; }, "note",
     [](const World& w, const json&) { return w.note; }, false, false, Row::noteWithoutBody},
    {"archive_database_note", [](const World& w) { return json{{"id", w.note}}; }, "note",
     [](const World& w, const json&) { return w.note; }, false, true, Row::null},
    {"restore_database_note", [](const World& w) { return json{{"id", w.archivedNote}}; }, "note",
     [](const World& w, const json&) { return w.archivedNote; }, false, false, Row::noteWithoutBody},
    {"save_database_note_graph", [](const World& w) { return json{{"id", w.note}, {"title", "M"}}; }, "note",
     [](const World& w, const json&) { return w.note; }, false, false, Row::noteWithoutBody},
    {"save_database_note_graph_patch", [](const World&) { return json{{"title", "M"}}; }, "", nullptr, false, false,
     Row::noEnvelope},
    {"save_database_task_note", [](const World& w) { return json{{"title", "M"}, {"task_id", w.task}}; }, "",
     nullptr, false, false, Row::noEnvelope},
    {"purge_database_note", [](const World& w) { return json{{"id", w.archivedNote}}; }, "", nullptr, false, false,
     Row::noEnvelope},
    {"save_note_image_attachment", [](const World& w) { return json{{"data_url", "data:,QQ=="}, {"owner_id", w.note}}; },
     "", nullptr, false, false, Row::noEnvelope},
    // Tags.
    {"create_database_tag", [](const World&) { return json{{"name", "home"}}; }, "tag", replyId, false, false,
     Row::written},
    {"rename_database_tag", [](const World& w) { return json{{"old_name", w.tagName}, {"new_name", "job"}}; }, "",
     nullptr, false, false, Row::noEnvelope},
    {"tag_database_entity",
     [](const World& w) { return json{{"tag_id", w.tag}, {"entity_type", "note"}, {"entity_id", w.note}}; },
     "entity_tag", replyId, false, false, Row::written},
    {"remove_database_entity_tag", [](const World& w) { return json{{"id", w.entityTag}}; }, "entity_tag",
     [](const World& w, const json&) { return w.entityTag; }, true, false, Row::null},
    // Links.
    {"link_database_task_customer", [](const World& w) { return json{{"task_id", w.task}, {"customer_id", w.customer}}; },
     "link", replyId, false, false, Row::written},
    {"link_database_note_task", [](const World& w) { return json{{"note_id", w.note}, {"task_id", w.task}}; }, "link",
     [](const World& w, const json&) { return w.link; }, false, false, Row::written},
    {"link_database_note_customer",
     [](const World& w) { return json{{"note_id", w.note}, {"customer_id", w.customer}}; }, "link", replyId, false,
     false, Row::written},
    {"link_database_message_note", [](const World& w) { return json{{"message_id", w.message}, {"note_id", w.note}}; },
     "link", replyId, false, false, Row::written},
    {"link_database_notes", [](const World& w) { return json{{"note_id", w.note}, {"related_note_id", w.otherNote}}; },
     "link", replyId, false, false, Row::written},
    {"unlink_database_link",
     [](const World& w) {
         // The link is named by its ends, not by its id. The fixture linked this very note to this
         // task, so the item must carry the id of world.link.
         return json{{"from_type", "note"}, {"from_id", w.note}, {"to_type", "task"}, {"to_id", w.task}};
     },
     "link", [](const World& w, const json&) { return w.link; }, true, false, Row::null},
    // Quadrants.
    {"set_database_task_quadrant", [](const World& w) { return json{{"task_id", w.task}, {"quadrant", "q3"}}; },
     "task_quadrant", [](const World& w, const json&) { return w.task; }, false, false, Row::written},
    {"remove_database_task_quadrant", [](const World& w) { return json{{"task_id", w.task}}; }, "task_quadrant",
     [](const World& w, const json&) { return w.task; }, true, false, Row::null},
    // Smart lists: rows and store objects, the atom references a set.
    {"create_database_smart_list", [](const World&) { return json{{"name", "K"}}; }, "", nullptr, false, false,
     Row::noEnvelope},
    {"update_database_smart_list", [](const World& w) { return json{{"id", w.list}, {"name", "K"}}; }, "", nullptr,
     false, false, Row::noEnvelope},
    {"archive_database_smart_list", [](const World& w) { return json{{"id", w.list}}; }, "", nullptr, false, false,
     Row::noEnvelope},
    {"add_database_smart_list_member", [](const World& w) { return json{{"list_id", w.list}, {"task_id", w.task}}; },
     "", nullptr, false, false, Row::noEnvelope},
    {"remove_database_smart_list_member", [](const World& w) { return json{{"list_id", w.list}, {"task_id", w.task}}; },
     "", nullptr, false, false, Row::noEnvelope},
    {"add_database_smart_list_exclusion", [](const World& w) { return json{{"list_id", w.list}, {"task_id", w.task}}; },
     "", nullptr, false, false, Row::noEnvelope},
    {"remove_database_smart_list_exclusion",
     [](const World& w) { return json{{"list_id", w.list}, {"task_id", w.task}}; }, "", nullptr, false, false,
     Row::noEnvelope},
    {"add_database_smart_list_note_member", [](const World& w) { return json{{"list_id", w.list}, {"note_id", w.note}}; },
     "", nullptr, false, false, Row::noEnvelope},
    {"remove_database_smart_list_note_member",
     [](const World& w) { return json{{"list_id", w.list}, {"note_id", w.note}}; }, "", nullptr, false, false,
     Row::noEnvelope},
    {"add_database_smart_list_note_exclusion",
     [](const World& w) { return json{{"list_id", w.list}, {"note_id", w.note}}; }, "", nullptr, false, false,
     Row::noEnvelope},
    {"remove_database_smart_list_note_exclusion",
     [](const World& w) { return json{{"list_id", w.list}, {"note_id", w.note}}; }, "", nullptr, false, false,
     Row::noEnvelope},
    {"replace_note_smart_list_atom_refs", [](const World& w) { return json{{"note_id", w.note}}; },
     "smart_list_atom_ref_set", [](const World& w, const json&) { return w.note; }, false, false, Row::set},
};

// The channel becomes the test's name, so a channel can appear only once in the table, and its
// name may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(WriteChannels, AffectedItemTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.channel); });

}  // namespace
}  // namespace corvelane::test
