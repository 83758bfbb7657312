/*
 * Builds the error's texts from its case: the constructor renders the one-line form once, the
 * switches map a case to its user text and its name, and a free function turns a caught failure
 * into alert text.
 */
#include "app/shell/print/PrintChannelError.h"

#include "app/bridge/BridgeError.h"
#include "app/bridge/BridgeErrorText.h"

namespace corvelane {

PrintChannelError::PrintChannelError(Case c) : case_(c) {
    // case_ is already set here, and code() and localizedDescription() both read it. Keeping the
    // line as a member gives what() a pointer that lives as long as the error.
    text_ = domainErrorLine(BridgeError::kDomain, code(), localizedDescription());
}

std::string PrintChannelError::localizedDescription() const {
    switch (case_) {
    case Case::printFileUnreadable:
    case Case::previewUnreadable:
        return "PDF 生成失败，请重试";
    case Case::noPrintOperation:
        return "无法创建打印操作，请重试";
    case Case::previewRenderFailed:
        return "PDF 预览渲染失败，请重试";
    }
    return {};
}

std::string PrintChannelError::caseName() const {
    switch (case_) {
    case Case::printFileUnreadable:
        return "printFileUnreadable";
    case Case::noPrintOperation:
        return "noPrintOperation";
    case Case::previewUnreadable:
        return "previewUnreadable";
    case Case::previewRenderFailed:
        return "previewRenderFailed";
    }
    return {};
}

std::string printFailureDescription(const std::exception_ptr& failure) {
    try {
        // Rethrowing a null exception_ptr is undefined, so null goes straight to the final return.
        if (failure) std::rethrow_exception(failure);
    } catch (const PrintChannelError& error) {
        return error.localizedDescription();
    } catch (...) {
        // Not a print error: the bridge's description below covers it.
    }
    return errorDescription(failure);
}

}  // namespace corvelane
