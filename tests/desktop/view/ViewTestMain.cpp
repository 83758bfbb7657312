// The in-process view suite's entry.
#include <gtest/gtest.h>

// Leak checks of sanitizer runs look at our allocations only: JavaScriptCore,
// GTK, WebKit and the font and graphics libraries under them keep caches and
// singletons for the life of the process and free them to nobody.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjavascriptcoregtk-6.0.so\n"
           "leak:libwebkitgtk-6.0.so\n"
           "leak:libgtk-4.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libfontconfig.so\n"
           "leak:libpango\n"
           "leak:libharfbuzz.so\n"
           "leak:libEGL\n"
           "leak:libGLX\n"
           "leak:libgallium\n"
           "leak:libcairo.so\n"
           "leak:libX11.so\n";
}

// Some of those libraries are built without frame pointers; the fast unwinder
// stops inside them and leaves stacks the suppressions above cannot match.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
