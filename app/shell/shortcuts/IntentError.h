// The failure of the create-task shortcut that is its own: a title with
// nothing left after trimming. Its text form is the bare case name; what a
// person is told is `message()`. Plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <string>

namespace corvelane {

class IntentError : public CorvelaneError {
public:
    enum class Case { emptyTitle };

    static IntentError emptyTitle() { return IntentError(Case::emptyTitle); }

    Case errorCase() const { return case_; }
    std::string describe() const override { return caseName(); }
    std::string caseName() const override { return "emptyTitle"; }
    const char* what() const noexcept override { return "emptyTitle"; }
    // The sentence the command line prints.
    std::string message() const { return "the task's title is blank"; }
    bool operator==(const IntentError& other) const { return case_ == other.case_; }

private:
    explicit IntentError(Case c) : case_(c) {}
    Case case_;
};

}  // namespace corvelane
