// The fixed texts and names of the Today widget. There is no translation
// catalogue: the texts show as written here. The description "只读查看今日任务"
// lives in corvelane-today.desktop, the one place a desktop shows it.
#pragma once

namespace corvelane::TodayWidgetTexts {

inline constexpr const char* applicationId = "app.corvelane.today";
inline constexpr const char* displayName = "Corvelane 今日";
inline constexpr const char* heading = "今日任务";
// Shown only before the first read, never as the result of a failed one.
inline constexpr const char* placeholder = "打开 Corvelane 查看";

}  // namespace corvelane::TodayWidgetTexts
