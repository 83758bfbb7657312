/*
 * Connects printing to the desktop program's life cycle. Configuring the bridge builds the print
 * queue, the dialogs and the channels and publishes extended channel tables; the start then
 * supplies the host window and schedules the self-test on that same queue. Configuration has to
 * come first, because the start uses the queue and clock it stored. Stopping withdraws the host,
 * after which dialogs open without a parent.
 */
#include "app/shell/print/gtk/PrintExtension.h"

#include "app/bridge/NativeIntegrationStore.h"
#include "app/bridge/ReactNativeBridge.h"
#include "app/shell/print/gtk/GtkPrintDialogs.h"
#include "app/shell/print/PrintChannels.h"
#include "app/shell/print/PrintSelfTest.h"
#include "app/shell/print/gtk/WebKitPrintRenderer.h"
#include "core/services/NoteBodyParsing.h"

#include <iostream>

namespace corvelane {
namespace {

class PrintExtension final : public DesktopExtension {
public:
    void configureBridge(BridgeServices& services, const DesktopServices& program) override {
        mainQueue_ = services.mainQueue;
        clock_ = services.clock;
        // The queue receives a factory for the renderer rather than a finished one, so no web view
        // is constructed on this line.
        jobs_ = std::make_shared<PrintJobQueue>(enginePagination(services.engine),
                                                []() -> std::unique_ptr<PrintSheetRenderer> {
                                                    return std::make_unique<WebKitPrintRenderer>();
                                                });
        // The window is looked up on each request, since no host is known yet at this point. The
        // lambda holds `this`, so the extension must outlive any use of the dialogs.
        auto dialogs = std::make_shared<GtkPrintDialogs>(
            [this]() -> GtkWindow* { return host_ ? host_->mainWindow() : nullptr; }, *program.dialogs);
        channels_ = std::make_shared<PrintChannels>(jobs_, dialogs, mainQueue_);
        // The tables are shared read-only once the bridge is made: extend
        // copies of them.
        auto mainThread = services.mainThreadChannels ? std::make_shared<MainThreadChannels>(*services.mainThreadChannels)
                                                      : std::make_shared<MainThreadChannels>();
        // A table that is absent starts out empty instead of being copied.
        auto tasks = services.taskChannels ? std::make_shared<TaskChannels>(*services.taskChannels)
                                           : std::make_shared<TaskChannels>();
        // The copies are filled before they are put into `services`, so whoever reads the tables
        // there finds them complete.
        channels_->registerChannels(*mainThread, *tasks);
        services.mainThreadChannels = mainThread;
        services.taskChannels = tasks;
    }

    void started(DesktopHost& host) override {
        host_ = &host;
        // Without a configured bridge there is nothing to test, and the start passes quietly. The
        // clock is captured as a shared pointer of its own, so the posted job does not reach back
        // into the extension for it.
        if (jobs_ && mainQueue_)
            PrintSelfTest::schedule(NativeIntegrationStore::processEnvironment(), *mainQueue_, jobs_,
                                    [clock = clock_] { return localDateKeyOf(clock->nowISO8601()); }, std::cerr);
    }

    void stopping() override { host_ = nullptr; }

private:
    // Borrowed, not owned; null before `started` and after `stopping`.
    DesktopHost* host_ = nullptr;
    std::shared_ptr<MainQueue> mainQueue_;
    std::shared_ptr<const CorvelaneClock> clock_;
    // Shared with the channels and the self-test job, so the queue lives on while either still
    // holds it.
    std::shared_ptr<PrintJobQueue> jobs_;
    std::shared_ptr<PrintChannels> channels_;
};

}  // namespace

std::unique_ptr<DesktopExtension> makePrintExtension() { return std::make_unique<PrintExtension>(); }

}  // namespace corvelane
