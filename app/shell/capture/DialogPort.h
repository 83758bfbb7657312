// The native dialogs the page may ask for: an open panel that picks files or
// folders, and a two-button alert. Each runs modally and returns once the
// user has closed it. The GTK program implements it; tests script a fake.
//
// Main thread only.
#pragma once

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

    virtual ~DialogPort() = default;
    // The chosen paths in the panel's order; absent after a cancel.
    virtual std::optional<std::vector<std::string>> runOpenPanel(const OpenRequest& request) = 0;
    // True when the first button ended the alert.
    virtual bool runAlert(const AlertRequest& request) = 0;
};

}  // namespace corvelane
