/*
 * Builds the error text once, in the constructor body after case and index are set, so `what()`
 * can return a pointer into it.
 */
#include "core/engine/print/PrintPDFError.h"

namespace corvelane {

PrintPDFError::PrintPDFError(Case c, std::int64_t index) : case_(c), index_(index), text_() { text_ = describe(); }

std::string PrintPDFError::describe() const {
    if (case_ == Case::emptyPage) return "emptyPage(" + std::to_string(index_) + ")";
    return "emptyOutput";
}

}  // namespace corvelane
