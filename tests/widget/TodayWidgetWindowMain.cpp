// The window suite's entry: it needs a display (xvfb-run -a) and keeps what
// GTK writes under the XDG folders in a private folder that goes when it ends.
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    corvelane::test::TempDir home;
    ::setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", home.file("cache").c_str(), 1);
    ::setenv("GTK_A11Y", "none", 0);
    // The tests look at widgets, not pixels: drawing with cairo keeps the GL
    // driver's code generator (and its locks under a sanitizer) out of them.
    ::setenv("GSK_RENDERER", "cairo", 0);
    // Listing the tests (as the build does to register them) needs no display.
    if (!::testing::GTEST_FLAG(list_tests) && !gtk_init_check()) {
        std::fprintf(stderr, "The Today window tests need a display: run them under xvfb-run -a.\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
