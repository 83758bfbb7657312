// The one registry of the page's global hot keys: identifiers (such as
// "quickCapture") bound to accelerator texts, each grabbed through the
// backend under a number of its own, and presses reported back by
// identifier through `onHotKeyDispatch`.
//
// Invariants: at most one registration per identifier and per key
// combination; numbers start at 1, only grow and are never reused (a refused
// grab uses one up too); the probe of `canRegister` uses the number
// kProbeNumber, which no registration gets. Every failure is a false answer.
//
// Main thread only, like its backend.
#pragma once

#include "app/shell/capture/HotKeyBackend.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace corvelane {

class GlobalHotKeyCenter {
public:
    static constexpr std::uint32_t kProbeNumber = 4294967295u;

    struct Registration {
        std::string id;
        std::string accelerator;
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        std::uint32_t number = 0;
        HotKeyHandle handle;
    };

    explicit GlobalHotKeyCenter(std::unique_ptr<HotKeyBackend> backend);
    GlobalHotKeyCenter(const GlobalHotKeyCenter&) = delete;
    GlobalHotKeyCenter& operator=(const GlobalHotKeyCenter&) = delete;

    // True when the hot key is, or already was, registered under `id`. A new
    // text for a registered id releases the old combination first; it stays
    // released when the new one fails.
    bool registerHotKey(const std::string& id, const std::string& accelerator);
    void unregisterHotKey(const std::string& id);
    // Whether registering would succeed now; `excludingId`'s own
    // combination does not count as a clash, the system probe still runs.
    bool canRegister(const std::string& accelerator, const std::optional<std::string>& excludingId);

    // Called with the identifier of every press; set by the bridge.
    std::function<void(const std::string& id)> onHotKeyDispatch;

    const Registration* registration(const std::string& id) const;
    std::uint32_t nextNumber() const { return nextNumber_; }

private:
    bool isHolding(std::uint32_t keyCode, std::uint32_t modifiers, const std::optional<std::string>& excludingId) const;
    void installPressHandlerIfNeeded();
    void dispatchNumber(std::uint32_t number);

    std::unique_ptr<HotKeyBackend> backend_;
    std::map<std::string, Registration> registrationsById_;
    std::map<std::uint32_t, std::string> idByNumber_;
    std::uint32_t nextNumber_ = 1;
    bool pressHandlerInstalled_ = false;
    // Presses are reported through the backend's handler, which must not
    // outlive this centre: the handler checks this flag first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvelane
