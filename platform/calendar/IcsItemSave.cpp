/*
 * Builds the bytes of a calendar file with one item changed, or gives nothing when a check fails.
 * The item is located through the layout, parsed by libical and compared with the wanted item; the
 * differences are then made as text edits, since the parsed components serve only for reading. A
 * plain item is edited in its own component, a recurring one with a start in the override of its
 * first remaining occurrence, which is made when there is none. Each path ends in a splice that
 * reads its result back before handing it out.
 */
#include "platform/calendar/IcsItemSave.h"

#include "platform/calendar/IcsCalendarFiles.h"
#include "platform/calendar/IcsComponentEdit.h"
#include "platform/calendar/IcsTimes.h"

#include <cstdlib>

namespace corvelane::platform::ics {
namespace {

// Takes over a string from libical's _r functions, which the caller must free; null gives an empty
// string.
std::string owned(char* text) {
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

// A day gives 20240105, a UTC time 20240105T090000Z. A named zone does not show in the text, so
// the line's TZID parameter has to agree with it.
std::string timeValue(const icaltimetype& time) { return owned(icaltime_as_ical_string_r(time)); }

// SUMMARY's value as iCalendar escapes it.
std::string escapedText(const std::string& text) {
    icalproperty* property = icalproperty_new_summary(text.c_str());
    std::string value = owned(icalproperty_get_value_as_string_r(property));
    icalproperty_free(property);
    return value;
}

// Writes a time we chose (a day, UTC or floating) in place of `name`: the
// line's other parameters stay, its zone and value type follow the time.
void setTime(ComponentEdit& edit, std::string_view name, const icaltimetype& time,
             std::initializer_list<std::string_view> alsoReplacing = {}) {
    const auto old = edit.line(name);
    // A zoned time replaced by a UTC one must lose its TZID: ;TZID=Europe/Paris;X-A=1 becomes
    // ;X-A=1. Parameters of a line named in `alsoReplacing` are not carried over.
    std::string params = withoutParams(old ? old->params : "", {"TZID", "VALUE"});
    if (time.is_date) params += ";VALUE=DATE";
    edit.set(name, params, timeValue(time), alsoReplacing);
}

std::string paramsOf(const ComponentEdit& edit, std::string_view name) {
    const auto line = edit.line(name);
    return line ? line->params : "";
}

// The event's old start decides the form of its new end as well: a day stays a day, and a timed
// event is written in UTC whatever its zone was.
icaltimetype timeLike(const icaltimetype& old, std::int64_t seconds) {
    return old.is_date ? floatingLocalTime(seconds, true) : utcTime(seconds);
}

// Of the item's fields, only those in which `after` differs from `before` are written, so other
// lines keep their bytes. `target` is only read, for the old start and the sequence number.
void applyChanges(ComponentEdit& edit, icalcomponent* target, const CalendarItem& before, const CalendarItem& after,
                  std::int64_t now) {
    if (after.title != before.title) edit.set("SUMMARY", paramsOf(edit, "SUMMARY"), escapedText(after.title));
    if (after.kind == CalendarEntityKind::event) {
        const icaltimetype oldStart = icalcomponent_get_dtstart(target);
        if (after.start && after.start != before.start) setTime(edit, "DTSTART", timeLike(oldStart, *after.start));
        if (after.end && after.end != before.end) {
            // An event may not have both DTEND and DURATION, so the new end takes the place of a
            // DURATION line.
            setTime(edit, "DTEND", timeLike(oldStart, *after.end), {"DURATION"});
        }
    } else {
        if (after.completed != before.completed || after.completionDate != before.completionDate) {
            if (after.completed) {
                edit.set("STATUS", paramsOf(edit, "STATUS"), "COMPLETED");
                setTime(edit, "COMPLETED", utcTime(after.completionDate.value_or(now)));
                edit.set("PERCENT-COMPLETE", paramsOf(edit, "PERCENT-COMPLETE"), "100");
            } else {
                edit.set("STATUS", paramsOf(edit, "STATUS"), "NEEDS-ACTION");
                edit.remove("COMPLETED");
                edit.remove("PERCENT-COMPLETE");
            }
        }
        if (after.due != before.due) {
            if (after.due) {
                setTime(edit, "DUE", floatingLocalTime(*after.due, false), {"DURATION"});
            } else {
                edit.remove("DUE");
                // A DURATION left behind would still give a due time, counted from DTSTART.
                edit.remove("DURATION");
            }
        }
    }
    // Done on every call; without a SEQUENCE line libical gives 0, so 1 is written.
    edit.set("SEQUENCE", paramsOf(edit, "SEQUENCE"), std::to_string(icalcomponent_get_sequence(target) + 1));
    setTime(edit, "LAST-MODIFIED", utcTime(now));
}

// The override of `occurrence`, made from the master's text.
ComponentEdit newOverride(std::string_view masterText, icalcomponent* master, icaltimetype occurrence) {
    ComponentEdit edit(masterText);
    // An override stands for one occurrence; a rule copied from the master would make it recur
    // too.
    for (const char* rule : {"RRULE", "RDATE", "EXDATE", "EXRULE"}) edit.remove(rule);
    const icaltimetype start = icalcomponent_get_dtstart(master);
    const std::string startParams = paramsOf(edit, "DTSTART");
    // An RDATE may name its occurrence in another zone than the start's.
    if (occurrence.is_date != start.is_date || icaltime_is_utc(occurrence) != icaltime_is_utc(start) ||
        (!icaltime_is_utc(start) && occurrence.zone != start.zone)) {
        // The value will follow the start's parameters, so it must take the start's form: with
        // DTSTART;TZID=Europe/Paris in July, an RDATE at 070000Z becomes 090000.
        occurrence = timeInFormOf(start, unixTime(occurrence).value_or(0));
    }
    if (unixTime(occurrence) != unixTime(start)) {
        edit.set("DTSTART", startParams, timeValue(occurrence));
        // An end given by DURATION follows the start by itself; a DTEND line has to be moved.
        if (icalcomponent_get_first_property(master, ICAL_DTEND_PROPERTY)) {
            const icaltimetype end = icalcomponent_get_dtend(master);
            edit.set("DTEND", paramsOf(edit, "DTEND"), timeValue(movedWith(start, end, occurrence)));
        }
        if (icalcomponent_get_first_property(master, ICAL_DUE_PROPERTY)) {
            const icaltimetype due = icalcomponent_get_due(master);
            edit.set("DUE", paramsOf(edit, "DUE"), timeValue(movedWith(start, due, occurrence)));
        }
    }
    // Names the occurrence by its original time. The caller's changes are applied afterwards and
    // may move DTSTART, but this line stays and ties the override to its occurrence.
    edit.insertAfter("DTSTART", "RECURRENCE-ID", onlyParams(startParams, {"TZID", "VALUE"}), timeValue(occurrence));
    return edit;
}

// The file with [begin, end) of `bytes` replaced by `text`, when the block
// (bytes [blockBegin, blockEnd)) still holds the item once and libical reads
// it back with its new title; a component whose lines libical nests
// otherwise than the layout could hide what the save wrote.
std::optional<std::string> spliced(std::string_view bytes, std::size_t begin, std::size_t end, std::string_view text,
                                   const IcsBlock& block, const CalendarItem& item) {
    std::string result;
    result.reserve(bytes.size() + text.size());
    result.append(bytes.substr(0, begin));
    result.append(text);
    result.append(bytes.substr(end));

    // The block's end moves with the text: 130 bytes in place of 100 take an end at 500 to 530. An
    // insertion has `begin` equal to `end` and adds its full length.
    const std::size_t blockEnd = block.end + text.size() - (end - begin);
    const std::string_view saved = std::string_view(result).substr(block.begin, blockEnd - block.begin);
    const IcsLayout layout = scanLayout(saved);
    if (layout.blocks.size() != 1) return std::nullopt;
    const IcsComponent* master = nullptr;
    int masters = 0;
    for (const auto& component : layout.blocks.front().components) {
        if (kindOf(component) == item.kind && component.hasUid && !component.hasRecurrenceId && component.uid == item.id) {
            ++masters;
            master = &component;
        }
    }
    if (masters != 1) return std::nullopt;
    const auto parse = parseItem(saved, layout.blocks.front(), *master);
    if (!parse) return std::nullopt;
    const auto after = itemFrom(parse->master, parse->overrides, item.kind, item.stamp);
    if (!after || after->title != item.title) return std::nullopt;
    return result;
}

}  // namespace

std::optional<std::string> savedFileBytes(std::string_view bytes, const IcsLayout& layout, const CalendarItem& item,
                                          std::int64_t now) {
    const IcsBlock* block = nullptr;
    const IcsComponent* master = nullptr;
    int masters = 0;
    for (const auto& candidateBlock : layout.blocks) {
        for (const auto& component : candidateBlock.components) {
            if (kindOf(component) == item.kind && component.hasUid && !component.hasRecurrenceId &&
                component.uid == item.id) {
                ++masters;
                block = &candidateBlock;
                master = &component;
            }
        }
    }
    // With two masters of this UID and kind, in one block or several, it is unclear which to
    // change. The count is tested first, as `master` is null when there is none.
    if (masters != 1 || !master->closed) return std::nullopt;
    auto parse = parseItem(bytes, *block, *master);
    if (!parse) return std::nullopt;
    const auto before = itemFrom(parse->master, parse->overrides, item.kind, item.stamp);
    if (!before) return std::nullopt;
    const std::string_view masterText = bytes.substr(master->begin, master->end - master->begin);

    // A recurring item without DTSTART has no start to build an override on, so it is changed as a
    // whole, like a plain one.
    const bool occurrenceOnly =
        before->recurring && icalcomponent_get_first_property(parse->master, ICAL_DTSTART_PROPERTY) != nullptr;
    if (!occurrenceOnly) {
        ComponentEdit edit(masterText);
        applyChanges(edit, parse->master, *before, item, now);
        return spliced(bytes, master->begin, master->end, edit.text(), *block, item);
    }
    const auto occurrence = firstRemainingOccurrence(parse->master, parse->overrides);
    if (!occurrence) return std::nullopt;
    std::vector<std::size_t> matching;
    for (std::size_t i = 0; i < parse->overrides.size(); ++i) {
        // Compared as moments, so a RECURRENCE-ID in UTC matches an occurrence given in a zone.
        if (recurrenceIdTime(parse->overrides[i]) == unixTime(*occurrence)) {
            matching.push_back(i);
        }
    }
    if (matching.size() > 1) return std::nullopt;
    if (matching.size() == 1) {
        const IcsComponent& target = *parse->overrideComponents[matching.front()];
        if (!target.closed) return std::nullopt;
        ComponentEdit edit(bytes.substr(target.begin, target.end - target.begin));
        applyChanges(edit, parse->overrides[matching.front()], *before, item, now);
        return spliced(bytes, target.begin, target.end, edit.text(), *block, item);
    }
    ComponentEdit edit = newOverride(masterText, parse->master, *occurrence);
    // The new override is a copy of the master, so the master gives the old start's form and the
    // sequence number: 2 there becomes 3 here.
    applyChanges(edit, parse->master, *before, item, now);
    std::string text = edit.text();
    // If the master's END line has no line break, the override's BEGIN would run on from it.
    if (masterText.back() != '\n') text.insert(0, edit.ending());
    return spliced(bytes, master->end, master->end, text, *block, item);
}

}  // namespace corvelane::platform::ics
