// What the desktop lifecycle asks of the workspace model: route effects,
// saving before a close, the error message, a background sync. An interface
// so that the close guard and the route queue are tested on a fake model;
// the program adapts the real WorkspaceModel (WorkspaceLifecycleModel).
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace corvelane {

class WorkspaceModel;

class LifecycleModel {
public:
    virtual ~LifecycleModel() = default;
    virtual void showTasks() = 0;
    virtual void presentTaskComposer() = 0;
    // Sets the task title to `title` and creates the task.
    virtual void captureTask(const std::string& title) = 0;
    // The editor's body and whether an input method is composing; absent
    // when no editor reports it.
    virtual std::optional<std::pair<std::string, bool>> editorSnapshot() = 0;
    // True when nothing is left unsaved.
    virtual bool save() = 0;
    virtual std::optional<std::string> errorMessage() const = 0;
    virtual void setErrorMessage(const std::string& message) = 0;
    virtual void syncInBackground() = 0;
};

// The adapter over the application's model; holds it strongly.
std::shared_ptr<LifecycleModel> makeWorkspaceLifecycleModel(std::shared_ptr<WorkspaceModel> model);

}  // namespace corvelane
