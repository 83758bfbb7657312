// Why a change of an imported task could not be carried back to its calendar
// item. Each case has the fixed text the page shows (describe(), what());
// there is no payload. Plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <string>

namespace corvelane {

class AppleWritebackError : public CorvelaneError {
public:
    enum class Case { permissionDenied, itemNotFound, invalidChange, readOnlyCalendar, unknownSource, saveFailed };

    explicit AppleWritebackError(Case errorCase) : case_(errorCase) {}

    Case errorCase() const { return case_; }
    static const char* caseName(Case errorCase);
    static const char* description(Case errorCase);
    std::string caseName() const override { return caseName(case_); }
    std::string describe() const override { return description(case_); }
    const char* what() const noexcept override { return description(case_); }
    bool operator==(const AppleWritebackError& other) const { return case_ == other.case_; }

private:
    Case case_;
};

}  // namespace corvelane
