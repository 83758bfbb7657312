// The hot-key backend of the running session, chosen on first use (when GTK
// runs): X11 grabs on an X11 display; elsewhere (Wayland) every grab is
// refused and the program says once on standard error
// "Corvelane: global hot keys need an X11 session; Wayland refuses them."
//
// Main thread only.
#pragma once

#include "app/shell/capture/HotKeyBackend.h"
#include "app/shell/capture/gtk/X11HotKeyBackend.h"

#include <functional>
#include <memory>

namespace corvelane {

class SessionHotKeyBackend final : public HotKeyBackend {
public:
    static constexpr const char* kWaylandNotice =
        "Corvelane: global hot keys need an X11 session; Wayland refuses them.";

    // Opens the X11 backend of the session's display; absent where the
    // display is not X11 or cannot be opened.
    using OpenX11 = std::function<std::unique_ptr<X11HotKeyBackend>()>;
    static std::unique_ptr<X11HotKeyBackend> openSessionDisplay();

    explicit SessionHotKeyBackend(OpenX11 openX11 = openSessionDisplay);
    ~SessionHotKeyBackend() override;

    std::optional<HotKeyHandle> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                               std::uint32_t number) override;
    void unregisterHotKey(const HotKeyHandle& handle) override;
    void installPressHandler(PressHandler handler) override;

    // The server time of the last hot-key press, 0 without X11 or before any.
    unsigned long lastPressTime() const;

private:
    HotKeyBackend& backend();
    OpenX11 openX11_;
    std::unique_ptr<HotKeyBackend> backend_;
    X11HotKeyBackend* x11_ = nullptr;
};

}  // namespace corvelane
