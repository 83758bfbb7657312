// The interface lookup over real folders: the order of the candidates, and
// that a candidate without index.html is passed over.
#include "app/shell/ReactUILocation.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace corvelane {
namespace {

// Builds three candidate roots in a temporary folder and checks in which order they are searched
// and which one supplies index.html. SetUp creates the roots without any index, so a test decides
// the winner by adding or removing index files and asking again.
class ReactUILocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = temp.path() / "env";
        prefix = temp.path() / "prefix";
        cwd = temp.path() / "cwd";
        std::filesystem::create_directories(env);
        std::filesystem::create_directories(prefix / "bin");
        std::filesystem::create_directories(cwd);
        inputs.environmentPath = env.string();
        // Only the bin folder exists, not the executable; the installed candidate is derived from
        // this path alone, by going up from prefix/bin to prefix and down into share.
        inputs.executablePath = prefix / "bin" / "corvelane";
        inputs.currentDirectory = cwd;
    }

    static void addIndex(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "index.html") << "<html></html>";
    }

    test::TempDir temp;
    std::filesystem::path env, prefix, cwd;
    ReactUISearchInputs inputs;
};

TEST_F(ReactUILocationTest, CandidatesComeInSearchOrder) {
    // The list is built without looking at the disk: the share and dist folders do not exist here,
    // yet they are named.
    const std::vector<std::filesystem::path> expected = {
        env, prefix / "share" / "corvelane" / "ReactUI", cwd / "apps" / "desktop" / "dist"};
    EXPECT_EQ(reactUICandidateFolders(inputs), expected);
    // An absent input removes its candidate and leaves no empty path in its place.
    inputs.environmentPath.reset();
    inputs.executablePath.reset();
    EXPECT_EQ(reactUICandidateFolders(inputs),
              std::vector<std::filesystem::path>{cwd / "apps" / "desktop" / "dist"});
}

TEST_F(ReactUILocationTest, FirstCandidateHoldingAnIndexWins) {
    const auto installed = prefix / "share" / "corvelane" / "ReactUI";
    const auto checkout = cwd / "apps" / "desktop" / "dist";
    EXPECT_EQ(reactUIIndexPath(inputs), std::nullopt);

    // Indexes are added from the lowest priority to the highest, so each new one has to displace a
    // winner that is still there. Adding them the other way round would never change the answer.
    addIndex(checkout);
    EXPECT_EQ(reactUIIndexPath(inputs), checkout / "index.html");
    addIndex(installed);
    EXPECT_EQ(reactUIIndexPath(inputs), installed / "index.html");
    // The environment's folder exists but holds no index: passed over.
    EXPECT_EQ(reactUIIndexPath(inputs), installed / "index.html");
    addIndex(env);
    EXPECT_EQ(reactUIIndexPath(inputs), env / "index.html");

    // Nothing is cached: removing the winner moves on to the next.
    std::filesystem::remove(env / "index.html");
    EXPECT_EQ(reactUIIndexPath(inputs), installed / "index.html");
}

TEST_F(ReactUILocationTest, AnIndexFolderCountsAsPresent) {
    // Makes a directory named index.html. The lookup asks whether the path exists, not whether it
    // is a regular file.
    std::filesystem::create_directories(env / "index.html");
    EXPECT_EQ(reactUIIndexPath(inputs), env / "index.html");
}

}  // namespace
}  // namespace corvelane
