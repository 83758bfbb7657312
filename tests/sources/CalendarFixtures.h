// What the calendar suites share: a process time zone set for one test,
// calendar folders written from iCalendar text, a fixed save time, and the
// failure of a write-back.
#pragma once

#include "app/sources/calendar/AppleWriteback.h"
#include "app/sources/calendar/AppleWritebackError.h"
#include "platform/LocalTime.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace corvelane::test {

// The save time of folder stores whose suites never look at the stamps:
// 2026-01-01T00:00:00Z.
inline std::int64_t fixedSaveTime() { return 1767225600; }

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        previous_ ? ::setenv("TZ", previous_->c_str(), 1) : ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

// Local midnight (or a local time) of a civil date, in the current zone.
inline std::int64_t localTime(int year, int month, int day, int hour = 0, int minute = 0) {
    return platform::localUnixSeconds(year, month, day, hour, minute);
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A VCALENDAR around the given components, lines ending in CRLF.
inline std::string calendarText(const std::string& body, const std::string& header = {}) {
    std::string text = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//test//EN\n" + header + body + "END:VCALENDAR\n";
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

inline const char* const kBerlinZone =
    "BEGIN:VTIMEZONE\nTZID:Custom/Berlin\nBEGIN:STANDARD\nDTSTART:19701025T030000\nTZOFFSETFROM:+0200\n"
    "TZOFFSETTO:+0100\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nEND:STANDARD\nBEGIN:DAYLIGHT\n"
    "DTSTART:19700329T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\n"
    "END:DAYLIGHT\nEND:VTIMEZONE\n";

// The case a write-back fails with; absent when it succeeds.
inline std::optional<AppleWritebackError::Case> writebackFailure(const nlohmann::json& input,
                                                                 const AppleWritebackSeams& seams) {
    try {
        writebackAppleTask(input, seams);
    } catch (const AppleWritebackError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

}  // namespace corvelane::test
