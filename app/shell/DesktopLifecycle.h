// What happens around the one workspace window, apart from GTK itself: the
// one intake of deep links (de-duplicated, queued until a model is
// attached, then applied in arrival order), the guard asked before the
// window closes or the program quits, and one background sync per
// activation. The GTK side feeds it events and lends it the few effects it
// needs (log lines, the focus, the alert) through Seams.
//
// Main thread only.
#pragma once

#include "app/shell/DeepLinks.h"
#include "app/shell/LifecycleModel.h"
#include "app/shell/URLIntakeFilter.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelane {

struct LeaveAlert {
    std::string message;
    std::string informativeText;
    std::string button;
    bool operator==(const LeaveAlert&) const = default;
};

class DesktopLifecycle {
public:
    static constexpr const char* kLogPrefix = "[corvelane-deeplink] ";
    static constexpr const char* kOpenSource = "app-open-delegate";
    static constexpr const char* kLocaleKey = "corvelane.setting.ui.locale";

    struct Seams {
        std::function<void(const std::string& line)> log;
        // The language setting's text; absent when unset.
        std::function<std::optional<std::string>()> locale;
        // Commits a pending native edit by taking the focus from it.
        std::function<void()> clearFocus;
        std::function<void(const LeaveAlert& alert)> showAlert;
    };

    explicit DesktopLifecycle(Seams seams) : seams_(std::move(seams)) {}

    // Holds the model weakly; applies the queued routes.
    void attach(const std::shared_ptr<LifecycleModel>& model);
    // The platform's open path: logs the entry line, then the intake.
    void openURLs(const std::vector<std::string>& urls, double now);
    // The one intake of deep links. `now` in seconds since 1970.
    void recordIncomingURLs(const std::vector<std::string>& urls, std::string_view source, double now);
    std::size_t pendingRouteCount() const { return pendingRoutes_.size(); }

    // Asked before the window closes and before the program quits.
    // `nativeTextComposing`: an input method is composing in a native text
    // field of the active window.
    bool canLeave(bool nativeTextComposing = false);

    // A window of ours became active (after debouncing): one sync.
    void activated();
    // The periodic sync's tick.
    void periodicSync() { activated(); }

    // The Chinese or English text, by the language setting.
    static std::string text(const std::optional<std::string>& locale, const std::string& chinese,
                            const std::string& english);

private:
    void flushPendingRoutes();
    void log(const std::string& message) const;

    Seams seams_;
    std::weak_ptr<LifecycleModel> model_;
    std::vector<CorvelaneURLRoute> pendingRoutes_;
    URLIntakeFilter intake_;
};

}  // namespace corvelane
