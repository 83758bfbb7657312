// The print channels' own failures, in the bridge's error domain
// "CorvelaneReactBridge" beside its codes 1 to 3:
//   4 "PDF 生成失败，请重试"      the print file is no PDF or has no page;
//   5 "无法创建打印操作，请重试"  no print operation for the document;
//   6 "PDF 生成失败，请重试"      the preview's bytes are no PDF or have no page;
//   7 "PDF 预览渲染失败，请重试"  a preview page gave no PNG image.
// The text form is the one-line domain rendering. Plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <string>

namespace corvelane {

class PrintChannelError : public CorvelaneError {
public:
    enum class Case {
        printFileUnreadable = 4,
        noPrintOperation = 5,
        previewUnreadable = 6,
        previewRenderFailed = 7,
    };

    static PrintChannelError printFileUnreadable() { return PrintChannelError(Case::printFileUnreadable); }
    static PrintChannelError noPrintOperation() { return PrintChannelError(Case::noPrintOperation); }
    static PrintChannelError previewUnreadable() { return PrintChannelError(Case::previewUnreadable); }
    static PrintChannelError previewRenderFailed() { return PrintChannelError(Case::previewRenderFailed); }

    Case errorCase() const { return case_; }
    long long code() const { return static_cast<long long>(case_); }
    std::string localizedDescription() const;
    std::string describe() const override { return text_; }
    std::string caseName() const override;
    const char* what() const noexcept override { return text_.c_str(); }
    bool operator==(const PrintChannelError& other) const { return case_ == other.case_; }

private:
    explicit PrintChannelError(Case c);
    Case case_;
    std::string text_;
};

// What an alert or a log line says of a failure: its description alone
// (errorDescription), never a domain line.
std::string printFailureDescription(const std::exception_ptr& failure);

}  // namespace corvelane
