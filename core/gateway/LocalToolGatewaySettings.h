// The gateway's one settings record per database: whether the gateway and
// each transport are on, whether callers must authenticate, whether
// auto-apply is allowed, and which permission keys are granted.
//
// Stored as JSON text with the six keys in field order. Reading takes each
// key as optional (missing or null gives the default); a present key of the
// wrong type fails the whole reading, and the caller falls back to the
// defaults. A stored "permissions" object is taken whole, never merged with
// the defaults, so a key it lacks is not granted.
// Plain value; any thread.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace corvelane {

struct LocalToolGatewaySettings {
    bool enabled = false;
    bool cliEnabled = false;
    bool mcpEnabled = false;
    bool authRequired = true;
    bool autoApplyEnabled = false;
    std::map<std::string, bool> permissions;

    // The defaults: everything off, authentication required, the default
    // permissions.
    LocalToolGatewaySettings();
    // Absent permissions mean the default permissions.
    LocalToolGatewaySettings(bool enabled, bool cliEnabled, bool mcpEnabled, bool authRequired,
                             bool autoApplyEnabled, std::optional<std::map<std::string, bool>> permissions);

    // Granted only when the key is present with the value true.
    bool grants(const std::string& permissionKey) const;

    std::string toJSONText() const;
    // Absent when the text is not a JSON object of this shape.
    static std::optional<LocalToolGatewaySettings> fromJSONText(const std::string& text);

    bool operator==(const LocalToolGatewaySettings&) const = default;
};

}  // namespace corvelane
