// These tests create and free many script contexts. Freeing a
// JavaScriptCore virtual machine leaves a few small allocations of the
// library's own behind; they are not ours to free, so the leak checker of
// sanitizer runs is told to ignore allocations made inside that library.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjavascriptcoregtk-6.0.so\n"; }
