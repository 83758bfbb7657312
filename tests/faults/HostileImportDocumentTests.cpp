// Import documents come from files the user picks, so their values may be
// nested far deeper than any real row: a few hundred kilobytes of brackets.
// Reading such a document must neither run out of stack nor refuse the
// rows: what lies deeper than the reader's nesting bound reads as null, and
// everything at or above the bound is kept as written.
#include "FaultFixture.h"
#include "core/store/StoreConnection.h"

#include <nlohmann/json.hpp>

namespace corvelane::test {
namespace {

class HostileImportDocumentTest : public StoreFaultTest {};

constexpr int kBound = 256;  // levels the reader keeps

std::string nestedLists(int depth, const std::string& inside = "") {
    return std::string(static_cast<std::size_t>(depth), '[') + inside + std::string(static_cast<std::size_t>(depth), ']');
}

TEST_F(HostileImportDocumentTest, deeplyNestedValuesAreCutAtTheBoundInsteadOfExhaustingTheStack) {
    const std::string deep = nestedLists(100000);
    const std::string document = R"({"tasks":[{"id":"tsk_deep","title":"Deep","description":)" + deep +
                                 R"(},{"id":"tsk_bound","title":"Bound","description":)" + nestedLists(kBound) +
                                 R"(}],"tags":[{"id":"tag_deep","name":"deep","created_at":"2024-01-01T00:00:00Z",)"
                                 R"("updated_at":"2024-01-01T00:00:00Z","revision":0,"extra":)" +
                                 deep + "}]}";
    auto store = open();
    const nlohmann::ordered_json reply = store->commitReactImportRows(nlohmann::json::parse(document), kFaultWorkspace,
                                                                      std::make_shared<SystemClock>());
    EXPECT_EQ(reply.at("tasks"), 2);
    EXPECT_EQ(reply.at("tags"), 1);
    EXPECT_EQ(StoreConnection::of(*store).int64("select count(*) from tags where id = 'tag_deep';"), 1);
    EXPECT_EQ(store->task("tsk_deep", kFaultWorkspace).description, nestedLists(kBound, "null"));
    EXPECT_EQ(store->task("tsk_bound", kFaultWorkspace).description, nestedLists(kBound));
}

}  // namespace
}  // namespace corvelane::test
