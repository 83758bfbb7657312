/*
 * Answers what a source key permits by scanning a small constant table from top to bottom and
 * copying the matching row into a value the caller owns. A key without a row gets a read-only
 * answer, so a new source needs a row here before it can be labelled editable.
 */
#include "core/services/TaskSourceCatalog.h"

#include <initializer_list>

namespace corvelane {

std::string TaskSourceCapabilities::capabilityLabel() const { return isReadOnly ? "只读" : "可编辑"; }

namespace TaskSourceCatalog {

namespace {

struct KnownSource {
    // Keys sharing one row; the answer still carries the key asked for, so "message" gets the
    // label of "wecom" but keeps "message" as its key.
    std::initializer_list<const char*> keys;
    const char* label;
    const char* icon;
    // Independent of the flags below: "local-event" is editable yet cannot be completed.
    bool isReadOnly;
    bool supportsCompletion;
    bool supportsFieldEdits;
    bool supportsNoteLinks;
};

// Compared in this order; the first match wins.
const KnownSource kKnownSources[] = {
    {{"local"}, "岚序笺 · 本地", "square.and.pencil", false, true, true, true},
    {{"local-event"}, "本地日程", "calendar", false, false, true, false},
    {{"md-calendar"}, "笔记日历", "calendar", false, false, true, true},
    {{"apple-reminders"}, "Apple 提醒事项", "checklist", true, false, false, false},
    {{"apple-calendar"}, "Apple 日历", "calendar", true, false, false, false},
    {{"ics"}, "ICS 日历", "calendar.badge.clock", true, false, false, false},
    {{"wecom", "wecom-archive", "message"}, "企业微信会话存档", "message.badge", true, false, false, false},
};

}  // namespace

TaskSourceCapabilities capabilities(const std::string& key) {
    for (const auto& known : kKnownSources) {
        for (const char* candidate : known.keys) {
            if (key == candidate) {
                // Filled by position, so reordering the struct's flags would silently swap their
                // meanings.
                return {key,
                        known.label,
                        known.icon,
                        known.isReadOnly,
                        known.supportsCompletion,
                        known.supportsFieldEdits,
                        known.supportsNoteLinks};
            }
        }
    }
    return {key, key.empty() ? "未知来源" : key, "arrow.triangle.2.circlepath", true, false, false, false};
}

}  // namespace TaskSourceCatalog

}  // namespace corvelane
