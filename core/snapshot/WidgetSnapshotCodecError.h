// The one way encoding a Today snapshot fails: a text field that is not valid
// UTF-8 cannot be written as JSON. The payload names the field ("workspaceId",
// "generatedAt", "id" or "title"); the text form is e.g. invalidUTF8("title").
// A plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <string>

namespace corvelane {

class WidgetSnapshotCodecError : public CorvelaneError {
public:
    enum class Case { invalidUTF8 };

    static WidgetSnapshotCodecError invalidUTF8(std::string field) {
        return WidgetSnapshotCodecError(Case::invalidUTF8, std::move(field));
    }

    Case errorCase() const { return case_; }
    const std::string& payload() const { return payload_; }
    static const char* caseName(Case errorCase);

    std::string caseName() const override { return caseName(case_); }

    std::string describe() const override { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const WidgetSnapshotCodecError& other) const {
        return case_ == other.case_ && payload_ == other.payload_;
    }

private:
    WidgetSnapshotCodecError(Case errorCase, std::string payload);

    Case case_;
    std::string payload_;
    std::string text_;
};

}  // namespace corvelane
