// What every error type of the program has in common, so a caller that
// handles failures of several layers (the platform, the bridge, the gateway,
// the sync client) can report any of them the same way: the one-line text
// form of the error enumerations (describe(), which what() also returns) and
// the bare name of the error's case, a stable word to branch or count on
// across error types. It lies in the lowest layer so that the platform's
// errors derive from it too.
//
// Each concrete error keeps its own case enumeration, payload and equality;
// this base adds no state. Plain values; any thread.
#pragma once

#include <exception>
#include <string>

namespace corvelane {

class CorvelaneError : public std::exception {
public:
    ~CorvelaneError() override = default;

    // The text form, e.g. sqlite("database is locked") or readOnlySource.
    virtual std::string describe() const = 0;
    // The case's name alone, e.g. "sqlite".
    virtual std::string caseName() const = 0;

protected:
    CorvelaneError() = default;
    CorvelaneError(const CorvelaneError&) = default;
    CorvelaneError& operator=(const CorvelaneError&) = default;
};

}  // namespace corvelane
