// The native dialogs the page may ask for: an open panel that picks files or
// folders, and a two-button alert. Each shows modally and answers through
// its callback once the user has closed it (or the program ends it), on the
// main thread; no call waits for the user. The GTK program implements it;
// tests script a fake.
//
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvelane {

class DialogPort {
public:
    struct OpenRequest {
        bool directories = false;  // folders, else files; never both
        bool multiple = false;
        std::optional<std::string> title;
        bool operator==(const OpenRequest&) const = default;
    };
    struct AlertRequest {
        std::string message;
        std::string informativeText;
        std::string firstButton;
        std::string secondButton;
        bool operator==(const AlertRequest&) const = default;
    };

    using Chosen = std::function<void(std::optional<std::vector<std::string>> paths)>;
    using Decided = std::function<void(bool firstButton)>;

    virtual ~DialogPort() = default;
    // `chosen` gets the chosen paths in the panel's order; absent after a
    // cancel. Called once.
    virtual void runOpenPanel(const OpenRequest& request, Chosen chosen) = 0;
    // `decided` gets true when the first button ended the alert. Called once.
    virtual void runAlert(const AlertRequest& request, Decided decided) = 0;
};

}  // namespace corvelane
