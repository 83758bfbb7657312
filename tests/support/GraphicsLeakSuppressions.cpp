// Linked into every test program that starts GTK, WebKit, poppler or cairo.
// Leak checks of sanitizer runs look at our allocations only: JavaScriptCore,
// GTK, WebKit and the font and graphics libraries under them keep caches and
// singletons for the life of the process and free them to nobody. The
// software renderer's generated code leaves stacks of no module whose only
// known frame is realloc, which none of our code calls.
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
           "leak:libpoppler\n"
           "leak:libcairo.so\n"
           "leak:libX11.so\n"
           "leak:libxcb\n"
           "leak:swrast_dri.so\n"
           "leak:libgdk_pixbuf\n"
           "leak:libgraphene\n"
           "leak:__interceptor_realloc\n";
}

// Some of those libraries are built without frame pointers; the fast unwinder
// stops inside them and leaves stacks the suppressions above cannot match.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

#if defined(__SANITIZE_ADDRESS__)
#include <cstdlib>

// With that slow unwinder, GTK's GL renderer deadlocks: the driver's code
// generator registers unwind tables under the unwinder's own lock, and the
// allocation it makes there unwinds again. The tests look at widgets, not
// pixels, so they draw with cairo in sanitizer runs.
[[gnu::constructor]] static void drawWithCairoUnderTheSanitizers() { ::setenv("GSK_RENDERER", "cairo", 0); }
#endif
