// The print suite's entry. WebKit and GTK write recent-file lists, caches and
// sandbox folders under the XDG folders; the suite points those at a private
// folder of its own that goes when it ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "corvelane-print-suite-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (!made) return 2;
    std::filesystem::path home(made);
    std::filesystem::create_directories(home / "data");
    std::filesystem::create_directories(home / "cache");
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    // Without a session bus these only print warnings; keep the output clean.
    ::setenv("GTK_A11Y", "none", 0);
    ::setenv("WEBKIT_A11Y_BUS_ADDRESS", "", 0);

    int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
