// Waiting on the GLib main context in display tests: runs it until a
// condition holds or a generous limit passes (the limit only ends a broken
// test; nothing measures time).
#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <thread>

namespace corvelane::test {

inline bool runMainContextUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace corvelane::test
