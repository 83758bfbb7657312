// The failures of composing sheets into one PDF that are the composer's own
// (file-system and renderer failures pass through unchanged). Any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <cstdint>
#include <string>

namespace corvelane {

class PrintPDFError : public CorvelaneError {
public:
    enum class Case {
        emptyPage,    // the page at `index` gave no usable PDF page
        emptyOutput,  // nothing to compose, or the assembled document is incomplete
    };

    static PrintPDFError emptyPage(std::int64_t index) { return PrintPDFError(Case::emptyPage, index); }
    static PrintPDFError emptyOutput() { return PrintPDFError(Case::emptyOutput, 0); }

    Case errorCase() const { return case_; }
    std::int64_t index() const { return index_; }  // only meaningful for emptyPage

    // "emptyPage(2)" or "emptyOutput".
    std::string describe() const override;
    std::string caseName() const override { return case_ == Case::emptyPage ? "emptyPage" : "emptyOutput"; }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const PrintPDFError& other) const {
        return case_ == other.case_ && (case_ != Case::emptyPage || index_ == other.index_);
    }

private:
    PrintPDFError(Case c, std::int64_t index);

    Case case_;
    std::int64_t index_;
    std::string text_;
};

}  // namespace corvelane
