/*
 * Turns a sync run's counts, caps and caught errors into the sentences shown to the user; an
 * error's type and case choose its sentence, and whatever has none of its own falls back to
 * networkFailure.
 */
#include "core/syncclient/SyncMessages.h"

#include "core/syncclient/SyncV1Error.h"
#include "platform/net/SyncURLSession.h"

namespace corvelane::syncmessages {

std::string skippedChanges(std::int64_t count) {
    return "已同步，但跳过了 " + std::to_string(count) + " 条无法识别的远端变更。";
}

std::string changeTooLarge(std::size_t capBytes) {
    return "同步失败：一条远端变更超过 " + platform::byteCountText(capBytes) + " 的单页上限，无法下载。";
}

// Rethrowing is how the error's type is recovered, so `error` must hold an exception and not be
// null.
std::string publicMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SyncV1Error& syncError) {
        switch (syncError.errorCase()) {
            case SyncV1Error::Case::http:
                // The status alone is shown; the body the error also holds stays out of the text.
                return "同步服务返回错误（HTTP " + std::to_string(syncError.code()) + "）。";
            case SyncV1Error::Case::unsupportedProtocol: return "同步协议版本不兼容，请更新应用。";
            case SyncV1Error::Case::invalidBaseURL: return "同步服务地址无效。";
            case SyncV1Error::Case::workspaceMismatch: return "同步工作区不匹配，已停止写入。";
            case SyncV1Error::Case::malformedResponse: return networkFailure;
        }
        return networkFailure;
    } catch (...) {
        // Transport, store and JSON failures alike.
        return networkFailure;
    }
}

}  // namespace corvelane::syncmessages
