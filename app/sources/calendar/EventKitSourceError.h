// The failure of a pull from the system stores. `accessDenied` and
// `unavailable` name the kind whose store refused; `provider` carries the
// provider's own message (an unreadable calendar file names the file and the
// reason). Text form: accessDenied(Corvelane.AppleSourceKind.reminders),
// provider("work.ics: not an iCalendar file"). Plain value; any thread.
#pragma once

#include "app/sources/calendar/AppleSourceKind.h"
#include "base/CorvelaneError.h"

#include <string>

namespace corvelane {

class EventKitSourceError : public CorvelaneError {
public:
    enum class Case { accessDenied, unavailable, provider };

    static EventKitSourceError accessDenied(AppleSourceKind kind) { return {Case::accessDenied, kind, {}}; }
    static EventKitSourceError unavailable(AppleSourceKind kind) { return {Case::unavailable, kind, {}}; }
    static EventKitSourceError provider(std::string message) {
        return {Case::provider, AppleSourceKind::reminders, std::move(message)};
    }

    Case errorCase() const { return case_; }
    // The kind of accessDenied and unavailable; meaningless for provider.
    AppleSourceKind kind() const { return kind_; }
    // The message of provider; empty for the others.
    const std::string& message() const { return message_; }

    static const char* caseName(Case errorCase);
    std::string caseName() const override { return caseName(case_); }
    std::string describe() const override { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const EventKitSourceError& other) const {
        if (case_ != other.case_) return false;
        return case_ == Case::provider ? message_ == other.message_ : kind_ == other.kind_;
    }

private:
    EventKitSourceError(Case errorCase, AppleSourceKind kind, std::string message);

    Case case_;
    AppleSourceKind kind_;
    std::string message_;
    std::string text_;
};

}  // namespace corvelane
