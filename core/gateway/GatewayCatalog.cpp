/*
 * Keeps the gateway's fixed tables as function-local statics and hands them out by const
 * reference, so a caller need not copy them. The two scope maps lead from a tool name to a
 * permission key, and each key they name also has an entry in the default grants. A new tool with
 * a new permission therefore needs a line in both places.
 */
#include "core/gateway/GatewayCatalog.h"

namespace corvelane::GatewayCatalog {

bool isTransport(const std::string& transport) { return transport == kTransportCLI || transport == kTransportMCP; }

const std::set<std::string>& localTaskSources() {
    static const std::set<std::string> sources = {"local", "obsidian", "obsidian-thino", "task-context"};
    return sources;
}

const std::set<std::string>& eventSources() {
    static const std::set<std::string> sources = {"apple-calendar", "ics", "md-calendar", "local-event"};
    return sources;
}

// The markup markers leave out the closing bracket, so a tag with attributes, such as "<script
// src=", is found too.
const std::vector<DangerousMarker>& dangerousTagMarkers() {
    static const std::vector<DangerousMarker> markers = {
        {"<script", "裸 <script> 标签"},
        {"<iframe", "裸 <iframe> 标签"},
        {"<object", "裸 <object> 标签"},
        {"<embed", "裸 <embed> 标签"},
        {"javascript:", "javascript: URI"},
        {"data:text/html", "data:text/html URI"},
    };
    return markers;
}

// By default reading is granted except for note bodies, and every permission to create or change
// something is withheld.
const std::map<std::string, bool>& defaultPermissions() {
    static const std::map<std::string, bool> permissions = {
        {"tasks:read", true},        {"notes:read_title", true}, {"notes:read_body", false},
        {"events:read", true},       {"taxonomies:read", true},  {"tasks:create", false},
        {"tasks:update", false},     {"tasks:set_status", false}, {"notes:create", false},
        {"notes:update", false},     {"events:create", false},   {"events:update", false},
    };
    return permissions;
}

// The two note tools need different keys: with the defaults, note.query is covered and note.get is
// not.
const std::map<std::string, std::string>& readScopes() {
    static const std::map<std::string, std::string> scopes = {
        {"task.query", "tasks:read"},       {"task.get", "tasks:read"},
        {"note.query", "notes:read_title"}, {"note.get", "notes:read_body"},
        {"event.query", "events:read"},     {"event.get", "events:read"},
        {"tag.query", "taxonomies:read"},   {"list.query", "taxonomies:read"},
    };
    return scopes;
}

// Closing and reopening share one key, separate from tasks:update, so a grant can cover status
// without covering edits.
const std::map<std::string, std::string>& writeScopes() {
    static const std::map<std::string, std::string> scopes = {
        {"task.create", "tasks:create"},    {"task.update", "tasks:update"},
        {"task.close", "tasks:set_status"}, {"task.open", "tasks:set_status"},
        {"note.create", "notes:create"},    {"note.update", "notes:update"},
        {"event.create", "events:create"},  {"event.update", "events:update"},
    };
    return scopes;
}

}  // namespace corvelane::GatewayCatalog
