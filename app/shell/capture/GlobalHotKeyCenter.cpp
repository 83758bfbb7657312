/*
 * Keeps hot keys by id and turns a backend's numbered press into a call with that id. Registering
 * parses the accelerator, refuses a combination already held and gives the backend a fresh number.
 * One map leads from id to registration, the other from number to id, and the two change together.
 * The press handler is installed once, before the first backend registration or probe.
 */
#include "app/shell/capture/GlobalHotKeyCenter.h"

#include "app/shell/capture/HotKeyAccelerator.h"

namespace corvelane {

GlobalHotKeyCenter::GlobalHotKeyCenter(std::unique_ptr<HotKeyBackend> backend) : backend_(std::move(backend)) {}

const GlobalHotKeyCenter::Registration* GlobalHotKeyCenter::registration(const std::string& id) const {
    auto found = registrationsById_.find(id);
    return found == registrationsById_.end() ? nullptr : &found->second;
}

bool GlobalHotKeyCenter::isHolding(std::uint32_t keyCode, std::uint32_t modifiers,
                                   const std::optional<std::string>& excludingId) const {
    for (const auto& [id, registration] : registrationsById_) {
        if (excludingId && id == *excludingId) continue;
        if (registration.keyCode == keyCode && registration.modifiers == modifiers) return true;
    }
    return false;
}

void GlobalHotKeyCenter::installPressHandlerIfNeeded() {
    if (pressHandlerInstalled_) return;
    pressHandlerInstalled_ = true;
    // The handler holds a bare this, so the weak token tells it whether the center still exists; a
    // later press is dropped.
    std::weak_ptr<bool> alive = alive_;
    backend_->installPressHandler([this, alive](std::uint32_t number) {
        if (alive.expired()) return;
        dispatchNumber(number);
    });
}

void GlobalHotKeyCenter::dispatchNumber(std::uint32_t number) {
    auto found = idByNumber_.find(number);
    if (found == idByNumber_.end() || !onHotKeyDispatch) return;
    // A copy: the callback may unregister this very key.
    std::string id = found->second;
    onHotKeyDispatch(id);
}

bool GlobalHotKeyCenter::registerHotKey(const std::string& id, const std::string& accelerator) {
    auto parsed = parseHotKeyAccelerator(accelerator);
    if (!parsed) return false;
    if (auto existing = registrationsById_.find(id); existing != registrationsById_.end()) {
        if (existing->second.accelerator == accelerator) return true;
        // Released before the isHolding test, which would otherwise find this id's own old
        // registration when a new spelling names the same keys.
        unregisterHotKey(id);
    }
    if (isHolding(parsed->keyCode, parsed->modifiers, std::nullopt)) return false;
    installPressHandlerIfNeeded();

    const std::uint32_t number = nextNumber_++;
    auto handle = backend_->registerHotKey(parsed->keyCode, parsed->modifiers, number);
    if (!handle) return false;
    registrationsById_[id] = Registration{id, accelerator, parsed->keyCode, parsed->modifiers, number, *handle};
    idByNumber_[number] = id;
    return true;
}

void GlobalHotKeyCenter::unregisterHotKey(const std::string& id) {
    auto found = registrationsById_.find(id);
    if (found == registrationsById_.end()) return;
    // Moved out first, because erasing the entry destroys it while its number and handle are still
    // needed.
    Registration registration = std::move(found->second);
    registrationsById_.erase(found);
    idByNumber_.erase(registration.number);
    backend_->unregisterHotKey(registration.handle);
}

bool GlobalHotKeyCenter::canRegister(const std::string& accelerator, const std::optional<std::string>& excludingId) {
    auto parsed = parseHotKeyAccelerator(accelerator);
    if (!parsed) return false;
    if (isHolding(parsed->keyCode, parsed->modifiers, excludingId)) return false;
    installPressHandlerIfNeeded();
    // A trial registration, undone at once when it succeeds; it enters neither map, so isHolding
    // does not see it.
    auto probe = backend_->registerHotKey(parsed->keyCode, parsed->modifiers, kProbeNumber);
    if (!probe) return false;
    backend_->unregisterHotKey(*probe);
    return true;
}

}  // namespace corvelane
