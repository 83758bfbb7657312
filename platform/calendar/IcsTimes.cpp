/*
 * Turns libical times into Unix seconds and back, and searches a recurring item's occurrences with
 * them. unixTime is the common measure: dates, rule occurrences and RECURRENCE-IDs are compared by
 * its result, so times written in different zones or forms still match when they name the same
 * instant. firstRemainingOccurrence merges the dates and rules in that order, while movedWith and
 * timeInFormOf carry a result back into the form a property uses. Local times go through the
 * LocalTimeMemo active on the thread, if there is one.
 */
#include "platform/calendar/IcsTimes.h"

#include "platform/LocalTime.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace corvelane::platform::ics {
namespace {

// Bounds the search when a rule has no end and its occurrences are all excluded. Repeated instants
// use up steps too.
constexpr int kMaxCandidates = 10000;

// True when the wall-clock fields of both can be subtracted directly: two days, two UTC times, or
// two times with the same zone pointer, which includes two floating times.
bool sameForm(const icaltimetype& a, const icaltimetype& b) {
    if (a.is_date != b.is_date || icaltime_is_utc(a) != icaltime_is_utc(b)) return false;
    return icaltime_is_utc(a) || a.is_date || a.zone == b.zone;
}

// An RDATE's zone, found the way a start's is: the calendar's VTIMEZONE,
// else the system zones; none leaves the time floating.
icaltimezone* zoneOf(icalproperty* property, icalcomponent* master) {
    icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char* tzid = parameter ? icalparameter_get_tzid(parameter) : nullptr;
    if (!tzid) return nullptr;
    if (icalcomponent* calendar = icalcomponent_get_parent(master)) {
        if (icaltimezone* zone = icalcomponent_get_timezone(calendar, tzid)) return zone;
    }
    return icaltimezone_get_builtin_timezone(tzid);
}

bool cancelled(const std::vector<icalcomponent*>& overrides, std::int64_t at) {
    return std::any_of(overrides.begin(), overrides.end(), [&](icalcomponent* component) {
        // An override without a readable RECURRENCE-ID gives no time, which never equals `at`.
        return icalcomponent_get_status(component) == ICAL_STATUS_CANCELLED && recurrenceIdTime(component) == at;
    });
}

// `next` is already drawn from the iterator but not yet used; a null time marks a finished rule.
// The cursor does not free its iterator, firstRemainingOccurrence does.
struct RuleCursor {
    icalrecur_iterator* iterator = nullptr;
    icaltimetype next = icaltime_null_time();
};

thread_local LocalTimeMemo* activeMemo = nullptr;

}  // namespace

// Memos on a thread nest like a stack: the newest is used, and its destructor brings back the one
// before. They must therefore be destroyed in reverse order, on the thread that made them.
LocalTimeMemo::LocalTimeMemo() : previous_(activeMemo) { activeMemo = this; }

LocalTimeMemo::~LocalTimeMemo() { activeMemo = previous_; }

std::int64_t LocalTimeMemo::localSeconds(int year, int month, int day, int hour, int minute, int second) {
    if (!activeMemo) return localUnixSeconds(year, month, day, hour, minute, second);
    // Valid times only reach here, so the fields fit their bits.
    const std::int64_t key = (static_cast<std::int64_t>(year) << 26) | (month << 22) | (day << 17) | (hour << 12) |
                             (minute << 6) | second;
    // Month, day, hour, minute and second take 4, 5, 5, 6 and 6 bits below the year; 01:02:03 adds
    // 4096 + 128 + 3 = 4227. `inserted` tells a new entry from a known one, since 0 is also a
    // valid result.
    auto [found, inserted] = activeMemo->seconds_.try_emplace(key, 0);
    if (inserted) found->second = localUnixSeconds(year, month, day, hour, minute, second);
    return found->second;
}

std::optional<std::int64_t> recurrenceIdTime(icalcomponent* component) {
    icalproperty* property = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY);
    if (!property) return std::nullopt;
    icaltimetype time = icalproperty_get_recurrenceid(property);
    // The zone has to be set before unixTime, which would read a time without one as local.
    if (!icaltime_is_utc(time) && !time.is_date && !time.zone) time.zone = zoneOf(property, component);
    return unixTime(time);
}

std::optional<std::int64_t> unixTime(const icaltimetype& time) {
    if (icaltime_is_null_time(time) || !icaltime_is_valid_time(time)) return std::nullopt;
    if (time.is_date || (!icaltime_is_utc(time) && time.zone == nullptr)) {
        return LocalTimeMemo::localSeconds(time.year, time.month, time.day, time.is_date ? 0 : time.hour,
                                           time.is_date ? 0 : time.minute, time.is_date ? 0 : time.second);
    }
    if (icaltime_is_utc(time)) return static_cast<std::int64_t>(icaltime_as_timet(time));
    // The zone argument names the zone the fields are in, not a target.
    return static_cast<std::int64_t>(icaltime_as_timet_with_zone(time, time.zone));
}

icaltimetype utcTime(std::int64_t seconds) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, icaltimezone_get_utc_timezone());
}

icaltimetype floatingLocalTime(std::int64_t seconds, bool dateOnly) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    icaltimetype value = icaltime_null_time();
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1. The zone stays
    // null, which makes the value floating.
    value.year = local.tm_year + 1900;
    value.month = local.tm_mon + 1;
    value.day = local.tm_mday;
    if (dateOnly) {
        value.is_date = 1;
    } else {
        value.hour = local.tm_hour;
        value.minute = local.tm_min;
        value.second = local.tm_sec;
    }
    return value;
}

icaltimetype timeInFormOf(const icaltimetype& like, std::int64_t seconds) {
    if (like.is_date) return floatingLocalTime(seconds, true);
    if (icaltime_is_utc(like)) return utcTime(seconds);
    if (like.zone) {
        // Not icaltime_from_timet_with_zone: with a zone of the file's own
        // it gives that zone's wall clock marked as UTC.
        return icaltime_convert_to_zone(utcTime(seconds), const_cast<icaltimezone*>(like.zone));
    }
    return floatingLocalTime(seconds, false);
}

std::optional<icaltimetype> firstRemainingOccurrence(icalcomponent* master,
                                                     const std::vector<icalcomponent*>& overrides) {
    if (!icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY)) return std::nullopt;
    icaltimetype start = icalcomponent_get_dtstart(master);
    if (!unixTime(start)) return std::nullopt;

    // DTSTART and the RDATEs, in time order; each RRULE as a cursor.
    std::vector<std::pair<std::int64_t, icaltimetype>> dates{{*unixTime(start), start}};
    for (icalproperty* property = icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY); property;
         property = icalcomponent_get_next_property(master, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(property);
        // An RDATE holds either a time or a period; a null time means a period, whose start is the
        // occurrence.
        icaltimetype time = icaltime_is_null_time(value.time) ? value.period.start : value.time;
        if (!icaltime_is_utc(time) && !time.is_date) time.zone = zoneOf(property, master);
        if (auto seconds = unixTime(time)) dates.emplace_back(*seconds, time);
    }
    // DTSTART was put in first, so the stable sort keeps it ahead of an RDATE at the same instant
    // and its form is the one returned.
    std::stable_sort(dates.begin(), dates.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // From here to the frees at the end there must be no early return, or the iterators leak.
    std::vector<RuleCursor> rules;
    for (icalproperty* property = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY); property;
         property = icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY)) {
        if (icalrecur_iterator* iterator = icalrecur_iterator_new(icalproperty_get_rrule(property), start)) {
            rules.push_back({iterator, icalrecur_iterator_next(iterator)});
        }
    }
    auto nextOf = [&](RuleCursor& rule) {
        icaltimetype time = rule.next;
        if (!icaltime_is_utc(time) && !time.is_date && !time.zone) time.zone = start.zone;
        return time;
    };

    std::optional<icaltimetype> found;
    std::optional<std::int64_t> last;
    std::size_t date = 0;
    for (int step = 0; step < kMaxCandidates && !found; ++step) {
        // The earliest of the next date and every rule's next occurrence.
        std::optional<std::int64_t> best;
        icaltimetype candidate = icaltime_null_time();
        RuleCursor* from = nullptr;
        if (date < dates.size()) {
            best = dates[date].first;
            candidate = dates[date].second;
        }
        for (auto& rule : rules) {
            if (icaltime_is_null_time(rule.next)) continue;
            const icaltimetype time = nextOf(rule);
            const auto seconds = unixTime(time);
            if (!seconds) {
                rule.next = icaltime_null_time();
                continue;
            }
            // A tie goes to the date, or to the earlier rule; the loser comes up again in the next
            // step.
            if (!best || *seconds < *best) {
                best = seconds;
                candidate = time;
                from = &rule;
            }
        }
        if (!best) break;
        if (from) {
            from->next = icalrecur_iterator_next(from->iterator);
        } else {
            ++date;
        }
        // Equal instants come up one after another, so comparing with the last one is enough. With
        // DTSTART on Monday, a daily rule and Monday excluded, step 0 rejects the date, step 1
        // skips the rule's Monday and step 2 finds Tuesday.
        if (last == best) continue;
        last = best;
        if (!icalproperty_recurrence_is_excluded(master, &start, &candidate) && !cancelled(overrides, *best)) {
            found = candidate;
        }
    }
    for (auto& rule : rules) icalrecur_iterator_free(rule.iterator);
    return found;
}

icaltimetype movedWith(const icaltimetype& start, const icaltimetype& other, const icaltimetype& occurrence) {
    if (sameForm(start, other) && sameForm(start, occurrence)) {
        // icaltime_as_timet ignores the zone, so this is a wall-clock difference: from 22:00 to
        // 06:00 is 28800 seconds, and the moved end stays at 06:00 even if the clocks change that
        // night.
        const long long difference = static_cast<long long>(icaltime_as_timet(other)) - icaltime_as_timet(start);
        icaltimetype moved = occurrence;
        if (start.is_date) {
            icaltime_adjust(&moved, static_cast<int>(difference / 86400), 0, 0, 0);
            return moved;
        }
        if (difference >= INT_MIN && difference <= INT_MAX) {
            icaltime_adjust(&moved, 0, 0, 0, static_cast<int>(difference));
            return moved;
        }
    }
    // Mixed forms, or a difference beyond int, move by elapsed seconds: start 1000, occurrence
    // 87400 and other 4600 give 91000. If one of the three cannot be read, `other` comes back
    // unmoved.
    const auto from = unixTime(start);
    const auto to = unixTime(occurrence);
    const auto at = unixTime(other);
    if (!from || !to || !at) return other;
    return timeInFormOf(other, *at + (*to - *from));
}

std::vector<icalcomponent*> overridesOf(const std::vector<icalcomponent*>& overrides,
                                        const icaltimetype& occurrence) {
    std::vector<icalcomponent*> found;
    const auto at = unixTime(occurrence);
    for (icalcomponent* component : overrides) {
        // `at` is tested first because two absent times compare equal, which would match an
        // unreadable occurrence with unreadable overrides.
        if (at && recurrenceIdTime(component) == at) found.push_back(component);
    }
    return found;
}

}  // namespace corvelane::platform::ics
