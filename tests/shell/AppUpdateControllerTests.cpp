// The update controller of a build without an update framework.
#include "app/shell/AppUpdateController.h"

#include <gtest/gtest.h>

namespace corvelane::test {
namespace {

// The distribution is looked at first: "appstore" wins even over an internal identifier, but only
// in that exact spelling. Otherwise the end of the identifier decides, so ".dev" gives "dev" while
// ".dev.more" falls back to "stable", as an empty identifier does.
TEST(AppUpdateController, ChannelsByDistributionThenIdentifier) {
    struct Row {
        const char* identifier;
        std::optional<std::string> distribution;
        const char* expected;
    };
    const Row rows[] = {
        {"app.corvelane.macos.internal", "appstore", "stable-store"},
        {"app.corvelane.macos.internal", "AppStore", "internal"},
        {"app.corvelane.macos.internal", std::nullopt, "internal"},
        {"app.corvelane.macos.dev", std::nullopt, "dev"},
        {"app.corvelane.macos.dev.more", std::nullopt, "stable"},
        {"app.corvelane.macos", std::nullopt, "stable"},
        {"", std::nullopt, "stable"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(AppUpdateController::channelId(row.identifier, row.distribution), row.expected) << row.identifier;
    }
}

TEST(AppUpdateController, TheSnapshotSaysNoFeedAndNamesThisPlatform) {
    AppUpdateController controller(BundleInfo{std::string("app.corvelane.macos.dev"), std::nullopt});
    controller.start();
    // Starting is allowed but has no effect here, so the controller still reports that it is not
    // started.
    EXPECT_FALSE(controller.started());
    const auto snapshot = controller.infoSnapshot();
    // Comparing the dumped text fixes the order of the keys as well as their values; a plain
    // sorted JSON object would put "appName" first.
    EXPECT_EQ(snapshot.dump(), R"({"version":"","channel":"dev","platform":")" + AppUpdateController::platformName() +
                                   R"(","appName":"Corvelane","feedConfigured":false,"automaticallyChecks":false})");
#if defined(__x86_64__)
    EXPECT_EQ(AppUpdateController::platformName(), "linux-x64");
#elif defined(__aarch64__)
    EXPECT_EQ(AppUpdateController::platformName(), "linux-arm64");
#endif
}

}  // namespace
}  // namespace corvelane::test
