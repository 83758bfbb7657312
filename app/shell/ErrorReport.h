// The one user-facing text of a failure of the workspace model, in Chinese as
// the model shows it: three store errors have texts of their own, every other
// failure reads "本地读写失败：<description>。未保存的草稿会保留，请重试。".
// `describeError` is the description used there and in the adoption message:
// an error's own text form where it has one, else what() (an unknown object
// thrown: "unknown error"). Pure; any thread.
#pragma once

#include <exception>
#include <string>

namespace corvelane::ErrorReport {

inline constexpr const char* kNoteRevisionConflict = "笔记已被其他写入更新。草稿仍保留，请选择版本后重试。";
inline constexpr const char* kInvalidTaskTitle = "请输入任务标题。";
inline constexpr const char* kInvalidNoteTitle = "笔记标题不能为空。草稿已保留，请填写标题后重试。";
inline constexpr const char* kArchivedNote = "已归档笔记不可编辑，请先恢复后再修改。";
inline constexpr const char* kComposing = "请先完成中文输入，再保存、切换或退出。";
inline constexpr const char* kChooseVersion = "笔记已被其他写入更新。请选择保留哪个版本。";
inline constexpr const char* kDevSandbox = "Dev 渠道为本地测试沙盒，已与账号数据隔离；需要验证同步请使用 Internal 渠道。";
inline constexpr const char* kSyncNotConfigured = "同步未配置（本应用默认仅本地使用）。";
inline constexpr const char* kAdoptionFailedPrefix = "工作区并入失败，同步已暂停：";

std::string describeError(std::exception_ptr error);
std::string message(std::exception_ptr error);

}  // namespace corvelane::ErrorReport
