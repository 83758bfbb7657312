/*
 * Lets code that knows only LifecycleModel drive a WorkspaceModel, turning each call into a field
 * change or a call on the shared model.
 */
#include "app/shell/LifecycleModel.h"
#include "app/shell/WorkspaceModel.h"

namespace corvelane {

namespace {

class WorkspaceLifecycleModel final : public LifecycleModel {
public:
    explicit WorkspaceLifecycleModel(std::shared_ptr<WorkspaceModel> model) : model_(std::move(model)) {}

    void showTasks() override { model_->section.set(WorkspaceModel::Section::tasks); }
    void presentTaskComposer() override { model_->isTaskComposerPresented.set(true); }
    // createTask takes no argument, so the title reaches it through the published field and must
    // be set first; a title already in that field is overwritten.
    void captureTask(const std::string& title) override {
        model_->taskTitle.set(title);
        model_->createTask();
    }
    std::optional<std::pair<std::string, bool>> editorSnapshot() override {
        // The function is installed from outside, and calling an empty std::function would throw,
        // so a missing one reads as no snapshot.
        if (!model_->editorSnapshot) return std::nullopt;
        return model_->editorSnapshot();
    }
    bool save() override { return model_->save(); }
    std::optional<std::string> errorMessage() const override { return model_->errorMessage.get(); }
    void setErrorMessage(const std::string& message) override { model_->errorMessage.set(message); }
    void syncInBackground() override { model_->syncInBackground(); }

private:
    std::shared_ptr<WorkspaceModel> model_;
};

}  // namespace

std::shared_ptr<LifecycleModel> makeWorkspaceLifecycleModel(std::shared_ptr<WorkspaceModel> model) {
    return std::make_shared<WorkspaceLifecycleModel>(std::move(model));
}

}  // namespace corvelane
