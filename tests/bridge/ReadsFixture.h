// What the database channel suites share: private XDG folders, a real store
// file with its write gateway (the note hooks on the real core engine), user
// defaults in the private config folder, and the store context the
// channels get, so a channel is called exactly as the bridge calls it.
#pragma once

#include "support/FixedSeconds.h"
#include "support/TestEngine.h"
#include "BridgeFixture.h"
#include "app/bridge/BridgeChannels.h"
#include "app/bridge/DatabaseChannelTable.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"
#include "platform/BundleInfo.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace corvelane::test {

class ReadsTest : public ::testing::Test {
protected:
    static constexpr const char* kWorkspace = "wsp_reads";

    ReadsTest()
        : store(std::make_shared<SQLiteTaskStore>(folders.dir().file("reads.sqlite3"))),
          gateway(std::make_shared<WriteGateway>(store, std::make_shared<SystemClock>(),
                                                 standardNoteWriteHooks(*test::testEngine()))),
          defaults(UserDefaults::standard(bundle.identifierOrRelease(), test::fixedSeconds())),
          context{*store, *gateway, workspace, defaults, bundle, *test::testEngine()} {}

    nlohmann::json call(const std::string& channel, const nlohmann::json& payload = nlohmann::json::object()) {
        return handleDatabaseChannel(context, channel, payload);
    }

    PrivateFolders folders;
    BundleInfo bundle{std::string("app.corvelane.macos.dev"), std::nullopt};
    std::string workspace = kWorkspace;
    std::shared_ptr<SQLiteTaskStore> store;
    std::shared_ptr<WriteGateway> gateway;
    UserDefaults defaults;
    BridgeStoreContext context;
};

}  // namespace corvelane::test
