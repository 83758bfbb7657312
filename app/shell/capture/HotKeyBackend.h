// The system side of the global hot keys: it grabs one key combination
// (portable key code and modifier bits, see HotKeyAccelerator.h) under a
// number the centre chooses, releases it again, and reports each press by
// that number to the one press handler.
//
// A backend refuses a combination that another client holds and one that
// this process holds already; it reports a key held down once, not once per
// repeat. Main thread only; presses are reported on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace corvelane {

// What the system knows a grab by; meaningful to its backend only.
struct HotKeyHandle {
    std::uint64_t ref = 0;
    bool operator==(const HotKeyHandle&) const = default;
};

class HotKeyBackend {
public:
    using PressHandler = std::function<void(std::uint32_t number)>;

    virtual ~HotKeyBackend() = default;
    // Absent when the system refuses the combination.
    virtual std::optional<HotKeyHandle> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                       std::uint32_t number) = 0;
    virtual void unregisterHotKey(const HotKeyHandle& handle) = 0;
    // Called once, before the first registration or probe.
    virtual void installPressHandler(PressHandler handler) = 0;
};

// The backend where the session offers no global grabs (Wayland): every
// registration is refused.
class UnavailableHotKeyBackend final : public HotKeyBackend {
public:
    std::optional<HotKeyHandle> registerHotKey(std::uint32_t, std::uint32_t, std::uint32_t) override {
        return std::nullopt;
    }
    void unregisterHotKey(const HotKeyHandle&) override {}
    void installPressHandler(PressHandler) override {}
};

}  // namespace corvelane
