/*
 * Converts gateway settings to canonical JSON text and back, and looks up permission grants.
 * Reading starts from a default-constructed record and overwrites only what the text supplies, so
 * the catalog's default permissions and the in-class flag values are the base for both new and
 * partly filled settings. A failed reading returns nothing at all, never a half-filled record.
 */
#include "core/gateway/LocalToolGatewaySettings.h"

#include "core/gateway/GatewayCatalog.h"
#include "core/base/CanonicalJSON.h"
#include "platform/BoundedJSON.h"

#include <nlohmann/json.hpp>

namespace corvelane {

namespace {

// Missing and null keep the default; any other non-boolean is a failure.
bool readFlag(const nlohmann::json& object, const char* key, bool& into) {
    // `into` is written only on the last path, so the caller's default survives a missing or null
    // key.
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_boolean()) return false;
    into = found->get<bool>();
    return true;
}

}  // namespace

LocalToolGatewaySettings::LocalToolGatewaySettings() : permissions(GatewayCatalog::defaultPermissions()) {}

// In the initialiser `permissions` means the parameter, not the member. A present but empty map is
// kept as it is and grants nothing; only an absent one brings in the defaults.
LocalToolGatewaySettings::LocalToolGatewaySettings(bool enabled, bool cliEnabled, bool mcpEnabled,
                                                   bool authRequired, bool autoApplyEnabled,
                                                   std::optional<std::map<std::string, bool>> permissions)
    : enabled(enabled),
      cliEnabled(cliEnabled),
      mcpEnabled(mcpEnabled),
      authRequired(authRequired),
      autoApplyEnabled(autoApplyEnabled),
      permissions(permissions ? std::move(*permissions) : GatewayCatalog::defaultPermissions()) {}

bool LocalToolGatewaySettings::grants(const std::string& permissionKey) const {
    auto found = permissions.find(permissionKey);
    return found != permissions.end() && found->second;
}

std::string LocalToolGatewaySettings::toJSONText() const {
    nlohmann::ordered_json document;
    document["enabled"] = enabled;
    document["cliEnabled"] = cliEnabled;
    document["mcpEnabled"] = mcpEnabled;
    document["authRequired"] = authRequired;
    document["autoApplyEnabled"] = autoApplyEnabled;
    // Made an object explicitly because an untouched ordered_json is null. An empty map must be
    // written as {}: fromJSONText reads {} as "nothing granted" but null as "use the defaults", so
    // null would give permissions back on the next reading.
    nlohmann::ordered_json grants = nlohmann::ordered_json::object();
    for (const auto& [key, granted] : permissions) grants[key] = granted;
    document["permissions"] = std::move(grants);
    return canonicalJSON(document);
}

std::optional<LocalToolGatewaySettings> LocalToolGatewaySettings::fromJSONText(const std::string& text) {
    auto read = readBoundedJSON(text);
    if (!read.ok() || !read.value.is_object()) return std::nullopt;
    const nlohmann::json& document = read.value;
    LocalToolGatewaySettings settings;
    if (!readFlag(document, "enabled", settings.enabled) || !readFlag(document, "cliEnabled", settings.cliEnabled) ||
        !readFlag(document, "mcpEnabled", settings.mcpEnabled) ||
        !readFlag(document, "authRequired", settings.authRequired) ||
        !readFlag(document, "autoApplyEnabled", settings.autoApplyEnabled)) {
        return std::nullopt;
    }
    auto found = document.find("permissions");
    if (found != document.end() && !found->is_null()) {
        if (!found->is_object()) return std::nullopt;
        std::map<std::string, bool> permissions;
        for (auto it = found->begin(); it != found->end(); ++it) {
            // Stricter than readFlag: a null permission value fails the whole reading instead of
            // keeping a default.
            if (!it.value().is_boolean()) return std::nullopt;
            permissions[it.key()] = it.value().get<bool>();
        }
        settings.permissions = std::move(permissions);
    }
    return settings;
}

}  // namespace corvelane
