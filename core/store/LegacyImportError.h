// The error of reading and importing an older version's database. It has no
// message text of its own: its text form (describe(), also what()) is the case
// name with the payload quoted in parentheses, e.g. malformedRow("task.status"),
// or the bare name `unreadableSource`, and callers report it like any error.
//
// - unsupportedSchema: a table or column the import needs is missing, or SQLite
//   refused a statement (the payload is the table name or SQLite's message);
// - malformedRow: a row holds a value that cannot be taken (a short word
//   naming what, such as "task.status", "customer", "revision");
// - unreadableSource: the file cannot be opened, or reading a row failed.
//
// A plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <string>

namespace corvelane {

class LegacyImportError : public CorvelaneError {
public:
    enum class Case { unsupportedSchema, malformedRow, unreadableSource };

    static LegacyImportError unsupportedSchema(std::string detail) {
        return LegacyImportError(Case::unsupportedSchema, std::move(detail));
    }
    static LegacyImportError malformedRow(std::string what) {
        return LegacyImportError(Case::malformedRow, std::move(what));
    }
    static LegacyImportError unreadableSource() { return LegacyImportError(Case::unreadableSource, {}); }

    Case errorCase() const { return case_; }
    // Empty for unreadableSource.
    const std::string& payload() const { return payload_; }
    static const char* caseName(Case errorCase);
    std::string caseName() const override { return caseName(case_); }

    std::string describe() const override { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const LegacyImportError& other) const {
        return case_ == other.case_ && payload_ == other.payload_;
    }

private:
    LegacyImportError(Case errorCase, std::string payload);

    Case case_;
    std::string payload_;
    std::string text_;
};

}  // namespace corvelane
