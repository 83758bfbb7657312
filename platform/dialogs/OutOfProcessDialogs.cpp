#include "platform/dialogs/OutOfProcessDialogs.h"

#include "platform/dialogs/DialogProcess.h"
#include "platform/dialogs/ParentWindow.h"
#include "platform/dialogs/PortalFileChooser.h"
#include "platform/glib/GObjectOwner.h"

namespace corvelane::dialogs {

// One open dialog through its steps: naming the parent window, finding the
// portal, the dialog itself. A cancel at any step ends it; the step still
// under way then finds it ended and stops.
struct OutOfProcessDialogs::Open {
    OutOfProcessDialogs* owner = nullptr;
    platform::GObjectOwner<GtkWindow> parent;
    std::string parentName;
    bool ended = false;
    std::shared_ptr<DialogProcess> process;
    std::shared_ptr<PortalFileChooser> portal;
    std::function<void()> answerCancelled;

    // Runs once: lets the parent go and leaves the owner's list.
    void end() {
        if (ended) return;
        ended = true;
        releaseParentWindow(parent.get(), parentName);
        owner->forget(this);
    }

    // The caller holds the dialog: `end` lets go of the owner's reference.
    void cancel() {
        if (ended) return;
        end();
        // Their own answers now find the dialog ended and say nothing.
        if (portal) portal->cancel();
        if (process) process->cancel();
        if (answerCancelled) answerCancelled();
    }
};

std::shared_ptr<OutOfProcessDialogs::Open> OutOfProcessDialogs::begin(GtkWindow* parent) {
    auto open = std::make_shared<Open>();
    open->owner = this;
    if (parent) open->parent.reset(GTK_WINDOW(g_object_ref(parent)));
    open_.push_back(open);
    return open;
}

void OutOfProcessDialogs::forget(const Open* done) {
    open_.remove_if([done](const std::shared_ptr<Open>& open) { return open.get() == done; });
}

void OutOfProcessDialogs::cancelAll() {
    auto open = open_;
    for (auto& dialog : open) dialog->cancel();
}

namespace {

using OpenPtr = std::shared_ptr<OutOfProcessDialogs::Open>;

void chooseInProcess(const OpenPtr& open, const FileChooserRequest& request,
                     const std::shared_ptr<OutOfProcessDialogs::Chosen>& chosen) {
    open->portal.reset();
    open->process = DialogProcess::start({open->parentName, request}, [open, chosen](std::optional<nlohmann::json> answer) {
        if (open->ended) return;
        open->end();
        (*chosen)(answer ? readChosenPaths(*answer) : std::nullopt);
    });
}

}  // namespace

void OutOfProcessDialogs::chooseFiles(GtkWindow* parent, FileChooserRequest request, Chosen chosen) {
    OpenPtr open = begin(parent);
    auto answer = std::make_shared<Chosen>(std::move(chosen));
    open->answerCancelled = [answer] { (*answer)(std::nullopt); };
    nameParentWindow(open->parent.get(), [open, answer, request](std::string name) {
        if (open->ended) return;
        open->parentName = std::move(name);
        PortalFileChooser::find(request, [open, answer, request](GDBusConnection* bus) {
            if (open->ended) return;
            if (!bus) {
                chooseInProcess(open, request, answer);
                return;
            }
            open->portal = PortalFileChooser::open(
                bus, open->parentName, request,
                [open, answer, request](std::optional<std::vector<std::string>> paths, bool failed) {
                    if (open->ended) return;
                    // A portal that cannot show its chooser (no backend for
                    // this desktop, a backend that failed) is no cancel.
                    if (failed) {
                        chooseInProcess(open, request, answer);
                        return;
                    }
                    open->end();
                    (*answer)(std::move(paths));
                });
        });
    });
}

void OutOfProcessDialogs::print(GtkWindow* parent, PrintRequest request, Printed printed) {
    OpenPtr open = begin(parent);
    auto answer = std::make_shared<Printed>(std::move(printed));
    open->answerCancelled = [answer] { (*answer)(PrintOutcome{}); };
    auto pending = std::make_shared<PrintRequest>(std::move(request));
    nameParentWindow(open->parent.get(), [open, answer, pending](std::string name) {
        if (open->ended) return;
        open->parentName = std::move(name);
        open->process = DialogProcess::start({open->parentName, std::move(*pending)}, [open, answer](std::optional<nlohmann::json> document) {
            if (open->ended) return;
            open->end();
            auto outcome = document ? readPrintOutcome(*document) : std::nullopt;
            (*answer)(outcome.value_or(PrintOutcome{PrintOutcome::Ending::failed, "打印面板意外结束"}));
        });
    });
}

}  // namespace corvelane::dialogs
