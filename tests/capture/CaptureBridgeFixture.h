// A real bridge over a temporary store whose main-thread channels are the
// capture handlers over fakes, with stand-ins for the gateway and printing
// names that answer their own name. Two pages: the main page in window 1
// and the capture page in the panel, window 2.
#pragma once

#include "app/bridge/ReactNativeBridge.h"
#include "app/shell/AppUpdateController.h"
#include "app/shell/capture/MainThreadDispatcher.h"
#include "fakes/CaptureFakes.h"
#include "fakes/FakeWebView.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/ReplyDecoder.h"
#include "fakes/TestBridgeRoot.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::test {

// The result and error of one reply without its id, which `call` has no need to hand back because
// it sends a single message.
struct ChannelReply {
    nlohmann::json result;
    std::optional<std::string> error;
};

// Each test gets its own store, fakes, channels and bridge, while the database queue and engine
// are shared by the whole test program. Tests steer the fakes and read their records through the
// shared pointers below, which the handlers hold too.
class CaptureBridgeTest : public ::testing::Test {
protected:
    // The two variables are set before the bridge is made, so anything that reads them from then
    // on lands in the temporary directory. setenv copies its arguments, so the temporary path
    // strings may die with their statements.
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
        windows->placement[mainView.get()] = FakeWindowPort::kMain;
        windows->placement[panelView.get()] = FakeWindowPort::kPanel;
        windows->key = FakeWindowPort::kMain;

        auto ports = std::make_shared<CaptureChannelPorts>();
        // The panel controller is made on the first request and reused afterwards. Until a handler
        // asks for it `panel` stays null, which lets a test prove that a command never touched the
        // panel.
        ports->panel = [this]() -> QuickCapturePanelController& {
            if (!panel) panel = std::make_unique<QuickCapturePanelController>(std::make_unique<FakePanelBackend>(panelWindow));
            return *panel;
        };
        ports->windows = windows;
        ports->hotKeys = hotKeys;
        ports->dialogs = dialogs;
        ports->updates = updates;
        channels = std::make_shared<MainThreadChannels>();
        registerCaptureChannels(*channels, ports);
        for (const auto& entry : kMainThreadDispatcherChannels) {
            if (entry.owner != MainThreadChannelOwner::localGateway && entry.owner != MainThreadChannelOwner::printing) {
                continue;
            }
            std::string name(entry.name);
            channels->add(name, [name](ReactNativeBridge&, const nlohmann::json&, const std::shared_ptr<BridgeWebView>&) {
                return nlohmann::json("stand-in " + name);
            });
        }
        BridgeServices services;
        services.mainQueue = queue;
        // Fills in the database queue, the engine and the clock; the main queue and the channels
        // are this fixture's own and are set separately.
        test::lendTestRoot(services);
        services.mainThreadChannels = channels;
        bridge = ReactNativeBridge::create(std::make_shared<SQLiteTaskStore>(dir.file("bridge.sqlite3")), "ws_capture",
                                           std::move(services));
        ASSERT_NE(bridge, nullptr);
    }
    // The order matters: the bridge goes first, the empty job then waits behind work still on the
    // shared database queue, and the last pump runs whatever that work posted to the main queue.
    // Otherwise leftovers of one test could run during the next.
    void TearDown() override {
        bridge.reset();
        test::testDatabaseQueue()->sync([] {});
        queue->pump();
    }

    // The replies the view has received so far, decoded, and cleared.
    std::vector<DecodedReply> takeReplies(FakeWebView& view) {
        std::vector<DecodedReply> replies;
        for (const auto& script : view.scripts()) {
            auto reply = decodeReply(script);
            EXPECT_TRUE(reply) << script;
            if (reply) replies.push_back(*reply);
        }
        view.clear();
        return replies;
    }

    // Sends one message with id "m1" and returns its reply. Nothing is pumped, so this suits only
    // channels that answer before `receive` returns. Older scripts are cleared first, so the count
    // of one covers this message alone. With no reply the expectation fails and the caller gets a
    // null result and no error.
    ChannelReply call(const std::string& channel, const nlohmann::json& payload = nlohmann::json::object(),
                      const std::shared_ptr<FakeWebView>& from = nullptr) {
        const auto& view = from ? from : mainView;
        view->clear();
        bridge->receive(nlohmann::json{{"id", "m1"}, {"channel", channel}, {"payload", payload}}.dump(), view);
        auto replies = takeReplies(*view);
        EXPECT_EQ(replies.size(), 1u) << channel;
        if (replies.empty()) return {};
        return ChannelReply{replies.front().result, replies.front().error};
    }

    TempDir dir;
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    std::shared_ptr<FakeWebView> mainView = std::make_shared<FakeWebView>();
    std::shared_ptr<FakeWebView> panelView = std::make_shared<FakeWebView>("corvelane://app/index.html?capture=1");
    std::shared_ptr<FakeWindowPort> windows = std::make_shared<FakeWindowPort>();
    std::shared_ptr<FakeHotKeyBackend::Record> keys = std::make_shared<FakeHotKeyBackend::Record>();
    std::shared_ptr<GlobalHotKeyCenter> hotKeys =
        std::make_shared<GlobalHotKeyCenter>(std::make_unique<FakeHotKeyBackend>(keys));
    std::shared_ptr<FakeDialogPort> dialogs = std::make_shared<FakeDialogPort>();
    // Held as the port type so that a derived fixture can put another implementation here in its
    // constructor, before SetUp copies the pointer into the ports.
    std::shared_ptr<AppUpdatePort> updates =
        std::make_shared<AppUpdateController>(BundleInfo{"app.corvelane.macos.dev", {}});
    std::shared_ptr<FakePanelBackend::Record> panelWindow = std::make_shared<FakePanelBackend::Record>();
    std::unique_ptr<QuickCapturePanelController> panel;
    std::shared_ptr<MainThreadChannels> channels;
    // Declared last and so destroyed first, ahead of the channels, fakes and temporary directory
    // it works with, even when TearDown has not reset it.
    std::shared_ptr<ReactNativeBridge> bridge;
};

}  // namespace corvelane::test
