// The user's texts of a sync run's outcome. The coordinator is the one place
// where sync errors leave the subsystem, so every failure is mapped here to
// one fixed Chinese sentence; the error itself never reaches the user.
//
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace corvelane::syncmessages {

inline constexpr const char* throttled = "服务端限流中，已暂停推送拉取，稍后会自动恢复。";
inline constexpr const char* rateLimited = "同步请求过于频繁，已暂停 2 分钟，稍后会自动恢复并续传。";
inline constexpr const char* unusableOutbox = "部分本地同步项格式无效，请重试或联系支持。";
inline constexpr const char* networkFailure = "同步失败，请检查网络后重试。";
inline constexpr const char* staleBaseNotApplied = "stale_base: 应用服务器副本失败";
inline constexpr const char* invalidPayload = "Invalid local sync payload.";
inline constexpr const char* notAnswered = "Not answered by the sync service.";

// "已同步，但跳过了 <count> 条无法识别的远端变更。"
std::string skippedChanges(std::int64_t count);
// A pull of one change alone passed the page cap of `capBytes`.
std::string changeTooLarge(std::size_t capBytes);

// The text of a run that ended with `error`.
std::string publicMessage(const std::exception_ptr& error);

}  // namespace corvelane::syncmessages
