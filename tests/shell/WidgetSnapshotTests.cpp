/*
 * Compares the widget snapshot file written by a model with the exact JSON text expected for its
 * task list. Tasks are written through the fixture's gateway before the model opens, so that its
 * first load sees them. A test then calls flushWidgetSnapshot before it looks at the file, and the
 * fixed timestamp lets whole texts be compared.
 */
#include "ModelOnFile.h"

namespace corvelane {
namespace {

constexpr const char* kLocal = "wsp_macos_local";

TEST(WidgetSnapshotModel, TheModelWritesEveryTaskInListOrderAsSortedCompactJSON) {
    test::ModelOnFile fixture;
    auto open = fixture.gateway.createTask("Buy milk", kLocal, "local");
    auto done = fixture.gateway.createTask("Send \"a/b\"", kLocal, "local");
    fixture.gateway.setTaskCompleted(done.id, kLocal, true);
    auto archived = fixture.gateway.createTask("Old", kLocal, "local");
    fixture.gateway.archiveTask(archived.id, kLocal, archived.revision);
    auto model = fixture.open();
    // Three, so the archived task stays in the list and must appear in the snapshot too, with
    // isCompleted false.
    ASSERT_EQ(model->tasks().size(), 3u);

    std::string expected = R"({"generatedAt":"2026-03-01T09:00:00Z","tasks":[)";
    // The expected text follows the model's own order, so the test does not depend on how tasks
    // are sorted.
    for (std::size_t i = 0; i < model->tasks().size(); ++i) {
        const auto& task = model->tasks()[i];
        // Only this title needs escaping: both the quotes and the slash get a backslash in the
        // file.
        const std::string title = task.id == done.id ? R"(Send \"a\/b\")" : task.title;
        expected += std::string(i ? "," : "") + R"({"id":")" + task.id + R"(","isCompleted":)" +
                    (task.id == done.id ? "true" : "false") + R"(,"title":")" + title + R"("})";
    }
    expected += R"(],"workspaceId":"wsp_macos_local"})";
    model->flushWidgetSnapshot();
    EXPECT_EQ(test::fileText(fixture.home.snapshotFile()), expected);
}

TEST(WidgetSnapshotModel, AnEmptyWorkspaceStillWritesEveryKey) {
    test::ModelOnFile fixture;
    auto model = fixture.open();
    model->flushWidgetSnapshot();
    EXPECT_EQ(test::fileText(fixture.home.snapshotFile()),
              R"({"generatedAt":"2026-03-01T09:00:00Z","tasks":[],"workspaceId":"wsp_macos_local"})");
}

TEST(WidgetSnapshotModel, WithoutAContainerTheReloadSucceedsAndNothingIsWritten) {
    test::ModelOnFile fixture;
    fixture.gateway.createTask("T", kLocal, "local");
    auto environment = fixture.home.environment();
    environment.appGroup = std::make_shared<FixedAppGroupContainer>(std::nullopt);
    auto model = fixture.open(environment);
    EXPECT_TRUE(model->ready());
    // The toggle makes the model write and reload, so a missing container had its chance to
    // surface as an error.
    model->toggleTask(model->tasks()[0]);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    model->flushWidgetSnapshot();
    EXPECT_FALSE(std::filesystem::exists(fixture.home.snapshotFile()));
}

}  // namespace
}  // namespace corvelane
