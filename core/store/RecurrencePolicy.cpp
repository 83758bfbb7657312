/*
 * Works out the task that follows a completed recurring one. The rule text is first brought to one
 * "RRULE:" form, then parsed into a frequency, an interval and an optional last day. Dates are
 * turned into day counts, stepped forward from the task's own date until they pass today, and
 * turned back into day-key text. The distance covered is then applied to each date of the task, so
 * the gaps between them stay. An absent result means that there is no next instance, whether
 * because the rule or a date cannot be read or because the series has ended.
 */
#include "core/store/RecurrencePolicy.h"

#include "core/base/Text.h"
#include "core/base/TimeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace corvelane::RecurrencePolicy {

namespace {

enum class Frequency { daily, weekly, monthly, yearly };

// A parsed rule. The interval is at least 1, so each step moves forward; untilKey is compared as
// text with day keys; normalized is the text handed on to the next instance.
struct Rule {
    Frequency frequency = Frequency::daily;
    std::int64_t interval = 1;
    std::optional<std::string> untilKey;
    std::string normalized;
};

// Days are counted from 1970-01-01. Years past 9999 would no longer sort as
// day-key text, so a step that lands there counts as a step that cannot be
// taken and the series ends.
constexpr std::int64_t kLatestYear = 9999;

// Counts in years that begin in March, so that a leap day falls at the end of its year and the
// month lengths follow one formula. Eras are blocks of 400 years, each 146097 days long, and
// 719468 is the distance from 0000-03-01 to 1970-01-01. For 1970-01-01 the year becomes 1969, the
// era 4, the year of the era 369 and the day of the year 306, which adds up to 719468 and so gives
// 0.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, on the same March-based years; the final m <= 2 gives January and
// February back to the following calendar year.
CivilDate civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

bool isLeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must lie in 1 to 12, as it indexes the table directly.
unsigned daysInMonth(std::int64_t y, unsigned m) {
    static const unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : lengths[m - 1];
}

// Only the upper end is tested, since steps go forward.
bool withinCalendar(std::int64_t day) { return civilFromDays(day).year <= kLatestYear; }

// The first `count` user-perceived characters and the rest. Day keys are
// ASCII, so the common case needs no break iterator.
std::pair<std::string, std::string> splitAfterCharacters(std::string_view text, std::size_t count) {
    bool plain = true;
    // The loop also looks at the byte just after the cut: a non-ASCII byte there may begin a
    // combining mark that belongs to the last character kept.
    for (std::size_t i = 0; i <= count && i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) plain = false;
    }
    // CR LF is a single user-perceived character, so a cut that would fall between the two is left
    // to the break iterator.
    if (count > 0 && count < text.size() && text[count - 1] == '\r' && text[count] == '\n') plain = false;
    if (plain) {
        std::size_t cut = std::min(count, text.size());
        return {std::string(text.substr(0, cut)), std::string(text.substr(cut))};
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::string head;
    std::string tail;
    // Without a break iterator the whole text becomes the head. A longer text is then no valid day
    // key, so date rejects it.
    if (U_FAILURE(status)) {
        unicode.toUTF8String(head);
        return {head, tail};
    }
    breaks->setText(unicode);
    int32_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        int32_t next = breaks->next();
        // The text has fewer characters than asked for; end stays at the last boundary found and
        // the tail comes out empty.
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    unicode.tempSubString(0, end).toUTF8String(head);
    unicode.tempSubString(end).toUTF8String(tail);
    return {head, tail};
}

std::string firstCharacters(std::string_view text, std::size_t count) {
    return splitAfterCharacters(text, count).first;
}

std::string upperCased(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the user's language: under Turkish rules,
    // "i" would not become the "I" of DAILY or INTERVAL.
    unicode.toUpper(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool startsWithRRULEPrefix(std::string_view text) {
    static const char prefix[] = "RRULE:";
    if (text.size() < 6) return false;
    for (std::size_t i = 0; i < 6; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Pieces between separators; empty pieces are dropped.
std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A decimal integer with an optional sign that fits in 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts a minus but no plus. A second sign,
    // as in "+-5", then fails the digit test.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Read with the sign so that the most negative value still fits.
    std::string signedText = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
    // Digits that do not fit in 64 bits end here as absent, not as a clipped value.
    if (error != std::errc() || end != signedText.data() + signedText.size()) return std::nullopt;
    return value;
}

std::optional<Rule> parseRule(const std::optional<std::string>& text) {
    // Parsing starts from the normalised text, so keys and values are already upper case and the
    // six bytes of "RRULE:" are there to be cut off below.
    std::optional<std::string> normalized = normalizedRule(text);
    if (!normalized) return std::nullopt;

    std::map<std::string, std::string> parts;
    for (std::string_view piece : nonEmptyPieces(std::string_view(*normalized).substr(6), ';')) {
        // Leading equals signs are skipped, and the key ends at the next one; later ones stay in
        // the value. Pieces without a key or a value are ignored, and when a key occurs twice the
        // last value wins.
        std::size_t keyStart = piece.find_first_not_of('=');
        if (keyStart == std::string_view::npos) continue;
        std::size_t equals = piece.find('=', keyStart);
        if (equals == std::string_view::npos) continue;
        std::string_view value = piece.substr(equals + 1);
        if (value.empty()) continue;
        parts[std::string(piece.substr(keyStart, equals - keyStart))] = std::string(value);
    }

    static const std::map<std::string, Frequency> frequencies = {
        {"DAILY", Frequency::daily},
        {"WEEKLY", Frequency::weekly},
        {"MONTHLY", Frequency::monthly},
        {"YEARLY", Frequency::yearly},
    };
    auto freq = parts.find("FREQ");
    if (freq == parts.end()) return std::nullopt;
    // An exact match, unlike the prefix test in normalizedRule: "FREQ=DAILYX" passes there but is
    // turned down here.
    auto frequency = frequencies.find(freq->second);
    if (frequency == frequencies.end()) return std::nullopt;

    Rule rule;
    rule.frequency = frequency->second;
    rule.normalized = *normalized;
    if (auto interval = parts.find("INTERVAL"); interval != parts.end()) {
        // An interval that is no number, does not fit, or is zero or negative counts as 1, so that
        // stepping always advances.
        std::int64_t value = parseInteger(interval->second).value_or(1);
        rule.interval = value < 2 ? 1 : value;
    }
    if (auto until = parts.find("UNTIL"); until != parts.end()) {
        std::string key = firstCharacters(until->second, 10);
        // The compact form gets its dashes, so that 20250630 becomes 2025-06-30 and sorts as text
        // among day keys.
        if (key.size() == 8) key = key.substr(0, 4) + "-" + key.substr(4, 2) + "-" + key.substr(6, 2);
        rule.untilKey = key;
    }
    return rule;
}

// Days since 1970-01-01 of a strict day key.
std::optional<std::int64_t> date(std::string_view dayKey) {
    auto civil = parseDayKey(dayKey);
    if (!civil) return std::nullopt;
    return daysFromCivil(civil->year, civil->month, civil->day);
}

std::string dateKey(std::int64_t day) { return formatDayKey(civilFromDays(day)); }

// One step of the rule; absent when the step would leave the calendar.
std::optional<std::int64_t> add(std::int64_t day, Frequency frequency, std::int64_t interval) {
    std::int64_t result = 0;
    switch (frequency) {
    case Frequency::daily:
    case Frequency::weekly: {
        std::int64_t step = interval;
        // A weekly step is a daily one of seven times the interval; a product that does not fit in
        // 64 bits ends the series.
        if (frequency == Frequency::weekly && __builtin_mul_overflow(interval, std::int64_t{7}, &step)) {
            return std::nullopt;
        }
        if (__builtin_add_overflow(day, step, &result) || !withinCalendar(result)) return std::nullopt;
        return result;
    }
    case Frequency::monthly:
    case Frequency::yearly: {
        CivilDate civil = civilFromDays(day);
        // Months are numbered from year 0 so that a step can cross years by plain addition. 31
        // January 2024 has index 24288; one month on, 24289 divides into year 2024 and month 2,
        // and the day is clamped to 29. A yearly step adds 12 per interval, so 29 February 2024
        // goes to 28 February 2025.
        std::int64_t monthIndex = std::int64_t{civil.year} * 12 + (civil.month - 1);
        std::int64_t step = interval;
        if (frequency == Frequency::yearly && __builtin_mul_overflow(interval, std::int64_t{12}, &step)) {
            return std::nullopt;
        }
        std::int64_t target = 0;
        if (__builtin_add_overflow(monthIndex, step, &target)) return std::nullopt;
        std::int64_t year = target / 12;
        auto month = static_cast<unsigned>(target % 12 + 1);
        // Tested before the day count is computed, so the result needs no separate calendar test.
        if (year > kLatestYear) return std::nullopt;
        // Clamp to the target month: 31 January steps to 28 (or 29) February.
        unsigned dayOfMonth = std::min(civil.day, daysInMonth(year, month));
        return daysFromCivil(year, month, dayOfMonth);
    }
    }
    return std::nullopt;
}

// Moves only the first ten characters and puts the rest back unchanged: "2025-01-31T09:00" shifted
// by 3 days becomes "2025-02-03T09:00". A value that does not start with a valid day key becomes
// absent, which drops that one date without stopping the new instance.
std::optional<std::string> shift(const std::optional<std::string>& value, std::int64_t days) {
    if (!value) return std::nullopt;
    auto [head, rest] = splitAfterCharacters(*value, 10);
    std::optional<std::int64_t> day = date(head);
    if (!day) return std::nullopt;
    std::int64_t moved = 0;
    if (__builtin_add_overflow(*day, days, &moved) || !withinCalendar(moved)) return std::nullopt;
    return dateKey(moved) + rest;
}

// Recognises the one-byte breaks LF, CR, VT and FF, and the UTF-8 forms of U+0085, U+2028 and
// U+2029. length is the number of bytes to skip and is set only when the result is true.
bool isNewline(std::string_view text, std::size_t at, std::size_t& length) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        length = 1;
        return true;
    }
    if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) {
        length = 2;
        return true;
    }
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80) {
        unsigned char last = static_cast<unsigned char>(text[at + 2]);
        if (last == 0xA8 || last == 0xA9) {
            length = 3;
            return true;
        }
    }
    return false;
}

// Every line that starts a checked item goes back to unchecked; indented
// items keep their state, as the checklist of a new instance only resets its
// top level.
std::string uncheckedDescription(std::string_view description) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < description.size();) {
        std::size_t length = 0;
        if (isNewline(description, i, length)) {
            lines.push_back(description.substr(start, i - start));
            i += length;
            start = i;
        } else {
            ++i;
        }
    }
    // The text after the last break is always added, even when empty, so a break at the end of the
    // description survives the joining.
    lines.push_back(description.substr(start));

    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '\n';
        std::string_view line = lines[i];
        // The marker must stand at the very start of the line and include its trailing space; the
        // six bytes matched are the six cut off below.
        if (startsWith(line, "- [x] ") || startsWith(line, "- [X] ")) {
            out += "- [ ] ";
            out.append(line.substr(6));
        } else {
            out.append(line);
        }
    }
    return out;
}

}  // namespace

// Peels off the optional markers in a fixed order, then trims and upper-cases each part. "repeat::
// rrule:freq=weekly; interval=2" becomes "RRULE:FREQ=WEEKLY;INTERVAL=2". Absent or blank text, or
// text without a known frequency, gives an absent result.
std::optional<std::string> normalizedRule(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string rule = trimmed(*text);
    if (rule.empty()) return std::nullopt;
    if (startsWith(rule, "repeat::")) rule = trimmed(std::string_view(rule).substr(8));
    static const std::string_view repeatSign = "\xF0\x9F\x94\x81";  // U+1F501
    if (startsWith(rule, repeatSign)) rule = trimmed(std::string_view(rule).substr(repeatSign.size()));
    std::string_view body = rule;
    if (startsWithRRULEPrefix(body)) body.remove_prefix(6);

    std::vector<std::string> pieces;
    for (std::string_view piece : nonEmptyPieces(body, ';')) pieces.push_back(upperCased(trimmed(piece)));

    bool hasFrequency = false;
    for (const auto& piece : pieces) {
        for (const char* frequency : {"FREQ=DAILY", "FREQ=WEEKLY", "FREQ=MONTHLY", "FREQ=YEARLY"}) {
            // Only the start of the piece is compared, so a result from here does not yet promise
            // that parseRule accepts the rule.
            if (startsWith(piece, frequency)) hasFrequency = true;
        }
    }
    if (!hasFrequency) return std::nullopt;

    std::string normalized = "RRULE:";
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) normalized += ';';
        normalized += pieces[i];
    }
    return normalized;
}

std::optional<TaskFields> nextInstanceFields(const TaskFields& from, std::time_t today) {
    std::optional<Rule> rule = parseRule(from.recurrence);
    if (!rule) return std::nullopt;

    const std::string todayKey = localDayKey(today);
    const std::optional<std::int64_t> todayDay = date(todayKey);
    if (!todayDay) return std::nullopt;

    const bool hasDates = from.dueAt || from.scheduledAt || from.startAt;
    std::string anchorText = todayKey;
    // The due date takes precedence, then the scheduled date, then the start. The first one
    // present decides: if it cannot be read, there is no next instance, even when another date is
    // valid. Without dates the series counts from today.
    if (from.dueAt) {
        anchorText = firstCharacters(*from.dueAt, 10);
    } else if (from.scheduledAt) {
        anchorText = firstCharacters(*from.scheduledAt, 10);
    } else if (from.startAt) {
        anchorText = firstCharacters(*from.startAt, 10);
    }
    const std::optional<std::int64_t> anchor = date(anchorText);
    if (!anchor) return std::nullopt;

    // One occurrence at a time: an overdue task skips every occurrence up to
    // and including today, and the clamping of month ends follows the date
    // being advanced, as a user who completes each instance in turn would see.
    std::optional<std::int64_t> candidate = add(*anchor, rule->frequency, rule->interval);
    if (!candidate) return std::nullopt;
    // With a monthly task due 2025-01-31 and today 2025-03-15, the candidates are 2025-02-28 and
    // then 2025-03-28, where the loop ends.
    while (*candidate <= *todayDay) {
        std::optional<std::int64_t> next = add(*candidate, rule->frequency, rule->interval);
        if (!next || *next <= *candidate) return std::nullopt;
        candidate = next;
    }

    const std::string candidateKey = dateKey(*candidate);
    // The last day is included: a candidate equal to untilKey still yields an instance.
    if (rule->untilKey && *rule->untilKey < candidateKey) return std::nullopt;

    // One distance in days serves all dates. In the example above it is 56, so a start on
    // 2025-01-29 moves to 2025-03-26 and stays two days before the due date.
    const std::int64_t delta = *candidate - *anchor;
    TaskFields next;
    next.title = from.title;
    next.priority = from.priority;
    next.parentId = from.parentId;
    next.location = from.location;
    next.startAt = shift(from.startAt, delta);
    next.scheduledAt = shift(from.scheduledAt, delta);
    next.dueAt = shift(from.dueAt, delta);
    // A task that had no date gets its first one here, which then anchors the instance after it.
    if (!hasDates) next.dueAt = candidateKey;
    if (from.description) next.description = uncheckedDescription(*from.description);
    next.recurrence = rule->normalized;
    return next;
}

}  // namespace corvelane::RecurrencePolicy
