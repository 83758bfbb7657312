/*
 * Runs shortcut command lines early, then ties the menu-bar controller to the desktop host. The
 * clock kept by configureBridge feeds the time and language seams that started builds, so
 * configureBridge has to come first. Menu actions go through HostShell to the host, and host
 * changes come back as the window's close behaviour.
 */
#include "app/shell/menubar/gtk/MenuBarExtension.h"

#include "app/bridge/ReactNativeBridge.h"
#include "app/shell/menubar/MenuBarController.h"
#include "app/shell/shortcuts/ApplicationURLOpener.h"
#include "app/shell/shortcuts/ShortcutArguments.h"
#include "platform/BundleInfo.h"
#include "platform/UserDefaults.h"

#include <iostream>

namespace corvelane {
namespace {

class HostShell final : public MenuBarShell {
public:
    // Keeps a plain reference, so the host must outlive this shell.
    explicit HostShell(DesktopHost& host) : host_(host) {}
    void activate(std::uint32_t eventTime) override { host_.presentMainWindow(eventTime); }
    void quit() override { host_.requestQuit(); }
    // Linux builds have no update feed, so the menu never offers the check.
    void checkForUpdates() override {}

private:
    DesktopHost& host_;
};

class MenuBarExtension final : public DesktopExtension {
public:
    std::optional<int> handleEarlyArguments(const std::vector<std::string>& arguments) override {
        ShortcutSeams seams;
        seams.openURL = [](const std::string& url) {
            return ApplicationURLOpener{BundleInfo::main().identifierOrRelease(), nullptr}.open(url);
        };
        return runShortcutArguments(arguments, seams, std::cerr);
    }

    // The program's clock: the menu's dates and the defaults it reads.
    void configureBridge(BridgeServices& services, const DesktopServices&) override { clock_ = services.clock; }

    void started(DesktopHost& host) override {
        shell_ = std::make_unique<HostShell>(host);
        MenuBarController::Seams seams;
        const auto now = unixSecondsOf(clock_);
        seams.now = [now] { return static_cast<std::time_t>(now()); };
        // The defaults are opened afresh on each call, so the answer isn't fixed at start. A
        // std::exception while reading them gives Chinese instead of reaching the caller.
        seams.language = [now] {
            try {
                return menuBarLanguage(UserDefaults::standard(BundleInfo::main().identifierOrRelease(), now));
            } catch (const std::exception&) {
                return MenuBarLanguage::chinese;
            }
        };
        seams.hostChanged = [&host](bool shows) { host.setCloseHidesWindow(shows); };
        controller_ = MenuBarController::start(*shell_, std::move(seams), std::cerr);
        // start can return null; the workspace model is then left unattached.
        if (controller_) controller_->attach(&host.model());
    }

    void stopping() override {
        // The controller was started on *shell_, so it goes first. The member order gives the same
        // sequence on plain destruction.
        controller_.reset();
        shell_.reset();
    }

private:
    std::shared_ptr<const CorvelaneClock> clock_;
    std::unique_ptr<HostShell> shell_;
    std::unique_ptr<MenuBarController> controller_;
};

}  // namespace

std::unique_ptr<DesktopExtension> makeMenuBarExtension() { return std::make_unique<MenuBarExtension>(); }

}  // namespace corvelane
