// The desktop portal's file chooser (org.freedesktop.portal.FileChooser),
// called directly over the session bus: the portal's own process shows the
// chooser and answers the chosen files' URIs, so nothing of the chooser runs
// in ours.
//
// Main context only.
#pragma once

#include "platform/dialogs/DialogRequest.h"

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::dialogs {

class PortalFileChooser {
public:
    struct Request;
    // The chosen paths, or absent after a cancel; `failed` when the portal
    // could not show the chooser at all (the caller may try another way).
    using Chosen = std::function<void(std::optional<std::vector<std::string>> paths, bool failed)>;

    // Whether the session bus has a portal whose file chooser can do
    // `request`: `found` gets the bus connection, or null. The bus is asked
    // once per process; later calls get the first answer (on the main
    // context, never within this call).
    static void find(const FileChooserRequest& request, std::function<void(GDBusConnection* bus)> found);

    // Shows the chooser; `chosen` is called once, on the main context.
    static std::shared_ptr<PortalFileChooser> open(GDBusConnection* bus, const std::string& parentWindow,
                                                   const FileChooserRequest& request, Chosen chosen);

    // Closes the portal's chooser and answers a cancel now, if not answered.
    void cancel();

    explicit PortalFileChooser(std::shared_ptr<Request> request) : request_(std::move(request)) {}

private:
    std::shared_ptr<Request> request_;
};

}  // namespace corvelane::dialogs
