// The constant tables of the local tool gateway: its transports, the task
// and event sources it treats as writable or as calendar events, the markers
// of dangerous markup, the permission keys with their defaults and the tool
// catalogue (which permission each read and write tool needs).
//
// Tool names, transports and keys are exact and case-sensitive. Every table
// is built once on first use (safe against concurrent first use) and never
// changes; any thread.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace corvelane::GatewayCatalog {

inline constexpr const char* kTransportCLI = "cli";
inline constexpr const char* kTransportMCP = "mcp";
bool isTransport(const std::string& transport);

// Sources whose tasks the gateway may change: "local", "obsidian",
// "obsidian-thino", "task-context".
const std::set<std::string>& localTaskSources();
// Sources of calendar events: "apple-calendar", "ics", "md-calendar",
// "local-event".
const std::set<std::string>& eventSources();

struct DangerousMarker {
    std::string marker;  // lower case
    std::string reason;
};
// Tried in this order; the first marker found gives its reason.
const std::vector<DangerousMarker>& dangerousTagMarkers();

// Every permission key of the gateway with its default grant.
const std::map<std::string, bool>& defaultPermissions();

// Read tools and write tools, each with the permission key it needs.
const std::map<std::string, std::string>& readScopes();
const std::map<std::string, std::string>& writeScopes();

}  // namespace corvelane::GatewayCatalog
