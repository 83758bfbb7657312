// The one failure of the interface scheme: the requested resource cannot be
// served. It stands for every refusal alike (no URL, a path that climbs out
// or hides a NUL, a missing or unreadable file, a folder), so a page cannot
// probe the disk by telling the reasons apart. `code()` is the URL error
// domain's "file does not exist" code the web view is handed. Plain value;
// any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <string>

namespace corvelane {

class ReactUISchemeError : public CorvelaneError {
public:
    enum class Case { fileDoesNotExist };

    static constexpr int fileDoesNotExistCode = -1100;

    ReactUISchemeError() = default;
    static ReactUISchemeError fileDoesNotExist() { return {}; }

    Case errorCase() const { return Case::fileDoesNotExist; }
    int code() const { return fileDoesNotExistCode; }
    static const char* caseName(Case) { return "fileDoesNotExist"; }
    std::string caseName() const override { return caseName(Case::fileDoesNotExist); }
    std::string describe() const override { return caseName(); }
    const char* what() const noexcept override { return "fileDoesNotExist"; }

    bool operator==(const ReactUISchemeError&) const { return true; }
};

}  // namespace corvelane
