// The workspace model's task and note operations, its reload and its
// reports.
#include "app/shell/WorkspaceModel.h"

#include "app/bridge/LegacyDatabaseDiscovery.h"
#include "app/shell/ErrorReport.h"
#include "app/sources/agent/AgentTranscriptRestore.h"
#include "core/base/TaskSourceSets.h"
#include "core/base/TimeText.h"
#include "core/engine/CoreEngine.h"
#include "core/engine/InlineTaskDraft.h"
#include "core/services/NoteBodyParsing.h"
#include "core/services/SmartListWrites.h"
#include "core/services/TaskSourceCatalog.h"
#include "core/snapshot/WidgetSnapshotStore.h"
#include "core/store/RecurrencePolicy.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/store/WriteGateway.h"

namespace corvelane {

void WorkspaceModel::report(std::exception_ptr error) { errorMessage.set(ErrorReport::message(error)); }

// Sets the lists one after another. A read that throws leaves earlier lists new, later ones old
// and the snapshot unwritten; the exception goes to the caller, which toggleTask reports and save
// swallows. The snapshot comes after tasks.set because it is built from tasks().
void WorkspaceModel::reloadWorkspace() {
    if (!store_) return;
    const std::string workspace = workspaceId();
    tasks.set(store_->listTasks(workspace, true));
    smartLists.set(store_->listSmartLists(workspace, false));
    // Drops a selection whose list is gone. With lists a and b just read and c selected, found
    // stays false and the selection is emptied.
    if (const auto& selected = selectedSmartListId(); selected) {
        bool found = false;
        for (const auto& list : smartLists()) found = found || list.id == *selected;
        if (!found) selectedSmartListId.set(std::nullopt);
    }
    notes.set(store_->listNotes(workspace, true));
    customers.set(store_->listCustomers(workspace, true));
    messages.set(store_->listMessages(workspace, std::nullopt, true));
    attachments.set(store_->listAttachments(workspace, std::nullopt, true));
    links.set(store_->listLinks(workspace, std::nullopt, std::nullopt, true));
    writeWidgetSnapshot();
    if (menuBarRefresh) menuBarRefresh();
}

// Copies the tasks on the calling thread and leaves the write to a serial queue. The job owns its
// snapshot and container, so it reads nothing of the model, and jobs run in the order queued, so
// the newest snapshot lands last.
void WorkspaceModel::writeWidgetSnapshot() {
    if (!environment_.appGroup) return;
    TodaySnapshot snapshot;
    snapshot.workspaceId = workspaceId();
    snapshot.generatedAt = utcTimeText(now());
    snapshot.tasks.reserve(tasks().size());
    for (const auto& task : tasks()) {
        snapshot.tasks.push_back({task.id, task.title, task.status == TaskStatus::completed});
    }
    if (!snapshotWriter_) snapshotWriter_ = std::make_unique<SerialQueue>("app.corvelane.snapshot");
    snapshotWriter_->async([container = environment_.appGroup, snapshot = std::move(snapshot)] {
        WidgetSnapshotStore::write(snapshot, *container);
    });
}

// Waits for the snapshots queued so far: on a serial queue the empty job runs only after the
// writes before it.
void WorkspaceModel::flushWidgetSnapshot() {
    if (snapshotWriter_) snapshotWriter_->sync([] {});
}

void WorkspaceModel::restoreAgentTranscript() {
    // The namespace is spelled out because the member of the same name hides the free function
    // here.
    const auto state = corvelane::restoreAgentTranscript(*agentTranscriptStore_, workspaceId());
    agentConversationId.set(state.conversationId);
    agentTranscript.set(state.transcript);
    agentAssistantMessage.set(state.assistantMessage);
}

void WorkspaceModel::discoverLegacyDatabase(const std::optional<std::filesystem::path>& supportDirectory,
                                            const std::optional<std::string>& bundleIdentifier) {
    discoveredLegacyDatabase.set(LegacyDatabaseDiscovery::discover(supportDirectory, bundleIdentifier));
}

// Makes the note the baseline for save(), which compares the draft with it and sends its revision.
// The previous draft is replaced unsaved, so pending edits need a save() first.
void WorkspaceModel::editNote(const NoteRecord& note) {
    savedNote_ = note;
    noteTitle.set(note.title);
    noteBody.set(note.bodyMarkdown);
    isDirty.set(false);
}

// Reopens a completed task, completes a plain one, or completes a recurring one and creates its
// next instance. A failed write or reload is reported and returns early, so the last line cannot
// wipe that report.
void WorkspaceModel::toggleTask(const TaskRecord& task) {
    if (!gateway_) return;
    if (!TaskSourceCatalog::capabilities(task.source).supportsCompletion) return;
    const std::string workspace = workspaceId();
    try {
        if (task.status == TaskStatus::completed) {
            gateway_->setTaskCompleted(task.id, workspace, false);
        } else if (auto next = RecurrencePolicy::nextInstanceFields(task.fields(), now()); !next) {
            gateway_->setTaskCompleted(task.id, workspace, true);
        } else {
            std::vector<TagRecord> carriedTags;
            try {
                carriedTags = store_->tags("task", task.id, workspace);
            } catch (...) {
                // Tags that cannot be read are an empty list: completing the
                // task matters more than what its next instance carries, so
                // the next one starts without tags rather than not at all.
                // (The model has no log to note it in; the completion's own
                // writes below report their failures.)
            }
            std::vector<std::string> carriedLists;
            for (const auto& list : smartLists()) {
                try {
                    for (const auto& member : smartListMemberships(*store_, list.id, workspace)) {
                        // An excluded membership is not carried: a task that belongs to list a and
                        // is excluded from list b passes on a alone.
                        if (member.taskId == task.id && !member.excluded) {
                            carriedLists.push_back(list.id);
                            break;
                        }
                    }
                } catch (...) {
                    // Memberships that cannot be read are an empty list, for
                    // the same reason as the tags above: the next instance
                    // joins the lists that could be read.
                }
            }
            // The completion and everything the next instance carries over
            // land together or not at all.
            store_->transaction([&] {
                // Comes first because it yields the next instance's id, which the tag and list
                // writes below need.
                const auto written = gateway_->completeTaskAndCreateNext(task.id, workspace, *next);
                for (const auto& tag : carriedTags) gateway_->attachTag(tag.id, "task", written.next.id, workspace);
                for (const auto& listId : carriedLists) {
                    setSmartListMembership(*gateway_, listId, written.next.id, false, std::nullopt, workspace);
                }
            });
        }
    } catch (...) {
        report(std::current_exception());
        return;
    }
    try {
        reloadWorkspace();
    } catch (...) {
        report(std::current_exception());
        return;
    }
    errorMessage.set(std::nullopt);
}

// Parses the typed text into a draft, then writes it in one transaction. The input is cleared only
// at the end, so after a failure the typed text is still there.
void WorkspaceModel::createTask() {
    if (!gateway_) return;
    const std::string today = localDateKey(now());
    InlineTaskDraft draft;
    try {
        draft = InlineTaskDraft::fromEngine(environment_.engine->parseTaskDraft(taskTitle(), today));
    } catch (...) {
        report(std::current_exception());
        return;
    }
    if (draft.title.empty()) {
        report(std::make_exception_ptr(SQLiteTaskStoreError::invalidTaskTitle()));
        return;
    }
    const std::string workspace = workspaceId();
    try {
        // The task, its due date and its tags are one capture.
        store_->transaction([&] {
            TaskRecord created = gateway_->createTask(draft.title, workspace, "local", std::nullopt, std::nullopt);
            if (draft.dueAt) {
                // Starting from the created record's fields changes the due date alone. The update
                // names the revision just created, and created then takes the result.
                TaskFields fields = created.fields();
                fields.dueAt = draft.dueAt;
                created = gateway_->updateTask(created.id, workspace, fields, created.revision,
                                             TaskSourceCatalog::fieldEditableSources());
            }
            for (const auto& name : draft.tags) {
                // Read again for each name, so a tag made earlier in this loop is found: for home,
                // home the first pass creates the tag and the second attaches that same one.
                std::vector<TagRecord> existing;
                try {
                    existing = store_->listTags(workspace);
                } catch (const SQLiteTaskStoreError&) {
                    // A failed read inside the transaction leaves it usable:
                    // the tag is created as if none existed.
                }
                std::optional<TagRecord> tag;
                for (const auto& candidate : existing) {
                    if (candidate.name == name) {
                        tag = candidate;
                        break;
                    }
                }
                if (!tag) tag = gateway_->createTag(name, workspace, std::nullopt);
                gateway_->attachTag(tag->id, "task", created.id, workspace);
            }
        });
        reloadWorkspace();
        writeWidgetSnapshot();
    } catch (...) {
        report(std::current_exception());
        return;
    }
    taskTitle.set(std::string());
    isTaskComposerPresented.set(false);
    errorMessage.set(std::nullopt);
}

// Returns true when no change is left to store and false when the draft must stay open;
// switchSection and openTaskFilter move on only after true. The editor's current text is fetched
// before any check.
bool WorkspaceModel::save() {
    if (editorSnapshot) {
        auto [body, composing] = editorSnapshot();
        noteBody.set(std::move(body));
        isComposing.set(composing);
        // Compared with the saved note rather than tracked by keystroke, so typing a word and
        // deleting it again counts as no change.
        isDirty.set(savedNote_ && (noteTitle() != savedNote_->title || noteBody() != savedNote_->bodyMarkdown));
    }
    if (savedNote_ && savedNote_->deletedAt) {
        errorMessage.set(std::string(ErrorReport::kArchivedNote));
        return false;
    }
    // Tested before isDirty: while a composition is open the body is not final, so the draft
    // cannot yet be called unchanged.
    if (isComposing()) {
        errorMessage.set(std::string(ErrorReport::kComposing));
        return false;
    }
    if (!isDirty()) return true;
    if (!gateway_ || !savedNote_) return false;

    const std::string workspace = workspaceId();
    NoteRecord stored;
    try {
        // The revision makes the write conditional. If the note was opened at revision 4 and the
        // store has since reached 5, noteRevisionConflict is thrown and the newer text stays.
        stored = gateway_->updateNote(savedNote_->id, workspace, noteTitle(), noteBody(), savedNote_->revision, true,
                                      true, {}, {"local"});
    } catch (const SQLiteTaskStoreError& failure) {
        if (failure.errorCase() != SQLiteTaskStoreError::Case::noteRevisionConflict) {
            report(std::current_exception());
            return false;
        }
        const auto conflictError = std::current_exception();
        std::optional<NoteRecord> found;
        if (store_) {
            try {
                // Read from the store, since notes() may still hold the copy from before the
                // conflicting change.
                for (const auto& note : store_->listNotes(workspace, true)) {
                    if (note.id == savedNote_->id) {
                        found = note;
                        break;
                    }
                }
            } catch (...) {
                // The stored copy cannot be read: nothing to offer beside the
                // draft, so the conflict itself is reported below.
            }
        }
        if (!found) {
            report(conflictError);
            return false;
        }
        // Hands over both versions and keeps the draft. savedNote_ still has the old revision, so
        // another save() conflicts again until a newer note becomes the baseline.
        noteConflict.set(NoteConflict{savedNote_->id, noteTitle(), noteBody(), *found});
        errorMessage.set(std::string(ErrorReport::kChooseVersion));
        return false;
    } catch (...) {
        report(std::current_exception());
        return false;
    }

    savedNote_ = stored;
    // Cleared only after the write succeeded, so a refused save keeps the journalled draft.
    draftJournal_->clear(workspace, stored.id);
    hasRecoveredDraft.set(false);
    noteTitle.set(stored.title);
    // Patched before the reload, so the list shows the saved note even if the reload fails. The
    // break below is required, because updated is moved from inside its own loop.
    auto updated = notes();
    for (auto& note : updated) {
        if (note.id == stored.id) {
            note = stored;
            notes.set(std::move(updated));
            break;
        }
    }
    try {
        reloadWorkspace();
    } catch (...) {
        // The note is stored; a list that cannot be read again now is read
        // by the next reload.
    }
    isDirty.set(false);
    errorMessage.set(std::nullopt);
    return true;
}

// The sections are compared first, so choosing the current one saves nothing; a save() that
// returns false keeps the user in the present section.
void WorkspaceModel::switchSection(Section next) {
    if (next != section() && save()) section.set(next);
}

// Saves first, so a refused save leaves the section, the list selection and the filter as they
// were.
void WorkspaceModel::openTaskFilter(TaskFilter filter) {
    if (!save()) return;
    section.set(Section::tasks);
    selectedSmartListId.set(std::nullopt);
    taskFilter.set(filter);
}

}  // namespace corvelane
