/*
 * Gives each error case two fixed texts: its bare name, and a message with a hyphenated code
 * before the colon. Both are string literals, so what() can hand out the pointer without
 * allocating or tying it to the error's lifetime.
 */
#include "app/sources/calendar/AppleWritebackError.h"

namespace corvelane {

const char* AppleWritebackError::caseName(Case errorCase) {
    switch (errorCase) {
        case Case::permissionDenied: return "permissionDenied";
        case Case::itemNotFound: return "itemNotFound";
        case Case::invalidChange: return "invalidChange";
        case Case::readOnlyCalendar: return "readOnlyCalendar";
        case Case::unknownSource: return "unknownSource";
        case Case::saveFailed: return "saveFailed";
    }
    // Reached only by a value outside the enum; without a default label, compilers can warn about
    // an unhandled new case.
    return "saveFailed";
}

const char* AppleWritebackError::description(Case errorCase) {
    switch (errorCase) {
        case Case::permissionDenied: return "permission-denied: Apple 权限不足";
        case Case::itemNotFound: return "item-not-found: Apple 项目不存在";
        case Case::invalidChange: return "invalid-change: Apple 项目不支持该变更";
        case Case::readOnlyCalendar: return "read-only-calendar: 日历不可写";
        case Case::unknownSource: return "unknown-source: 未知 Apple 来源";
        case Case::saveFailed: return "save-failed: Apple 项目保存失败";
    }
    return "save-failed: Apple 项目保存失败";
}

}  // namespace corvelane
