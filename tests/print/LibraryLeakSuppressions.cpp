// Leak checks of sanitizer runs look at our allocations only: fontconfig,
// cairo, poppler and GLib keep caches for the life of the process (the fake
// renderer draws text, which loads fonts) and free them to nobody.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libcairo.so\n"
           "leak:libpoppler\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libjavascriptcoregtk-6.0.so\n";
}
