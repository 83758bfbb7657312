/*
 * Walks iCalendar bytes once from front to back and notes where blocks, their components and their
 * own properties begin and end. scanLayout cuts one content line at a time, keeps the BEGIN
 * entries still open on a stack and writes offsets into the newest block: stack entry 0 is the
 * VCALENDAR, entry 1 a direct child, and deeper entries are kept so that their END lines match.
 * The offsets refer to the caller's bytes, so a layout fits only the very text it was made from.
 * libical is reached only from uidOf, for a UID value that holds a backslash.
 */
#include "platform/calendar/IcsLayout.h"

#include "base/Utf8.h"

#include <libical/ical.h>

#include <cstring>
#include <optional>

namespace corvelane::platform::ics {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperCopy(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upper(c);
    return result;
}

bool isKind(std::string_view kind) { return kind == "VEVENT" || kind == "VTODO"; }

// Where the physical line starting at `at` ends (past its "\n").
std::size_t physicalEnd(std::string_view bytes, std::size_t at) {
    // `at` may equal the size but not exceed it, or the length would wrap around. A last line
    // without "\n" ends at the size: in "A\r\nB" the two ends are 3 and 4.
    const void* found = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1 : bytes.size();
}

std::string_view withoutEnding(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Calls `piece` with each physical line's content: the first whole, each
// continuation without its leading space or tab.
template <typename Piece>
void forEachPiece(std::string_view raw, Piece piece) {
    std::size_t at = 0;
    bool first = true;
    while (at < raw.size()) {
        const std::size_t end = physicalEnd(raw, at);
        std::string_view line = withoutEnding(raw.substr(at, end - at));
        // Only the fold's one space or tab goes, further blanks are content: "SUMMARY:Lun\r\n  ch"
        // gives the pieces "SUMMARY:Lun" and " ch".
        if (!first && !line.empty()) line.remove_prefix(1);
        piece(line);
        first = false;
        at = end;
    }
}

bool plainAscii(std::string_view text) {
    for (char c : text) {
        // Each of these needs uidOf's slower path: bytes from 0x80 up may need repair, a backslash
        // may start an escape, and a quoted parameter may hold a colon before the value's.
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\\' || c == '"') return false;
    }
    return true;
}

// The UID a component's UID line gives, as libical would read it.
std::string uidOf(std::string_view raw) {
    // Most UIDs are one line of plain ASCII: the value is what follows the
    // first colon.
    const std::string_view single = withoutEnding(raw);
    if (physicalEnd(raw, 0) == raw.size() && plainAscii(single)) {
        const std::size_t colon = single.find(':');
        return colon == std::string_view::npos ? std::string() : std::string(single.substr(colon + 1));
    }
    const std::string line = unfoldRepaired(raw);
    ContentLine parts = splitContentLine(line);
    if (parts.value.find('\\') == std::string::npos) return parts.value;
    icalproperty* property = icalproperty_new_from_string(line.c_str());
    if (!property) return parts.value;
    const char* uid = icalproperty_get_uid(property);
    // The text belongs to the property, so it is copied before the property is freed.
    std::string result = uid ? uid : "";
    icalproperty_free(property);
    return result;
}

// The value of an unfolded line: what follows the first colon outside
// quoted parameter values; absent without one.
std::optional<std::string_view> valueOf(std::string_view line) {
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '"') {
            quoted = !quoted;
        } else if (line[at] == ':' && !quoted) {
            return line.substr(at + 1);
        }
    }
    return std::nullopt;
}

// A BEGIN still waiting for its END; `kind` is upper case so that END values compare directly.
// `component` stays -1 for the VCALENDAR and for entries below a direct child, so closing those
// writes to no component. It is an index because the components vector may move its elements as it
// grows.
struct Open {
    std::string kind;
    int component = -1;  // index in the block's components, for its direct children
};

}  // namespace

bool namesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

std::size_t contentLineEnd(std::string_view bytes, std::size_t begin) {
    std::size_t end = physicalEnd(bytes, begin);
    while (end < bytes.size() && (bytes[end] == ' ' || bytes[end] == '\t')) end = physicalEnd(bytes, end);
    return end;
}

std::string unfoldLine(std::string_view raw) {
    std::string text;
    forEachPiece(raw, [&](std::string_view piece) { text.append(piece); });
    return text;
}

std::string unfoldRepaired(std::string_view raw) {
    std::string text;
    // Repair comes before joining, so a character whose bytes a fold splits reaches repairUTF8 as
    // two halves, where unfoldLine would join it whole again.
    forEachPiece(raw, [&](std::string_view piece) { text += repairUTF8(piece); });
    return text;
}

// Quotes hide colons: `DTSTART;TZID="a:b":2024` gives the name DTSTART, the params `;TZID="a:b"`
// and the value 2024. Without a colon outside quotes only `name` is filled and `property` stays
// false; ":x" gets a value but is no property either, as its name is empty.
ContentLine splitContentLine(std::string_view line) {
    ContentLine parts;
    std::size_t at = 0;
    while (at < line.size() && line[at] != ';' && line[at] != ':') ++at;
    parts.name = upperCopy(line.substr(0, at));
    if (at == line.size()) return parts;
    const std::size_t paramsBegin = at;
    bool quoted = false;
    for (; at < line.size(); ++at) {
        if (line[at] == '"') {
            quoted = !quoted;
        } else if (line[at] == ':' && !quoted) {
            break;
        }
    }
    if (at == line.size()) return parts;
    parts.params = std::string(line.substr(paramsBegin, at - paramsBegin));
    parts.value = std::string(line.substr(at + 1));
    parts.property = !parts.name.empty();
    return parts;
}

std::string_view lineEnding(std::string_view raw) {
    if (raw.size() >= 2 && raw.substr(raw.size() - 2) == "\r\n") return "\r\n";
    if (!raw.empty() && raw.back() == '\n') return "\n";
    return "";
}

IcsLayout scanLayout(std::string_view bytes) {
    IcsLayout layout;
    std::vector<Open> stack;
    // Ends the open entries from `index` up: a block, or a block's child.
    auto closeFrom = [&](std::size_t index, std::size_t at, bool ownEnd) {
        // Runs from the innermost entry outwards and needs a block whenever the stack is not
        // empty, which holds because the first entry is pushed together with its block. Only the
        // entry at `index` can count as closed by its own END.
        for (std::size_t j = stack.size(); j-- > index;) {
            IcsBlock& block = layout.blocks.back();
            if (j == 0) {
                block.end = at;
            } else if (stack[j].component >= 0) {
                IcsComponent& component = block.components[static_cast<std::size_t>(stack[j].component)];
                component.end = at;
                component.closed = ownEnd && j == index;
            }
        }
        stack.resize(index);
    };

    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t firstEnd = physicalEnd(bytes, at);
        std::size_t end = firstEnd;
        while (end < bytes.size() && (bytes[end] == ' ' || bytes[end] == '\t')) end = physicalEnd(bytes, end);
        // Deep inside a component only BEGIN and END lines matter.
        const char first = static_cast<char>(bytes[at] | 0x20);
        // Size 3 or more means inside something like a VALARM within a VEVENT, where a line such
        // as "TRIGGER:-PT15M" is passed over unread. Setting bit 0x20 makes "B" and "b" alike.
        if (stack.size() > 2 && first != 'b' && first != 'e') {
            at = end;
            continue;
        }
        const std::string_view raw = bytes.substr(at, end - at);
        // Most lines are not folded: read their name without a copy.
        std::string unfolded;
        std::string_view line;
        if (end == firstEnd) {
            line = withoutEnding(raw);
        } else {
            unfolded = unfoldLine(raw);
            line = unfolded;
        }
        std::size_t nameEnd = 0;
        while (nameEnd < line.size() && line[nameEnd] != ';' && line[nameEnd] != ':') ++nameEnd;
        const std::string_view name = line.substr(0, nameEnd);
        const bool begins = namesEqual(name, "BEGIN");
        const bool ends = namesEqual(name, "END");
        bool handled = false;
        const auto value = begins || ends ? valueOf(line) : std::nullopt;
        if (value) {
            const std::string kind = upperCopy(*value);
            if (begins) {
                handled = true;
                if (stack.empty()) {
                    if (kind == "VCALENDAR") {
                        // The end is provisional until an END line or the end of the file sets it.
                        layout.blocks.push_back(IcsBlock{at, bytes.size(), {}, {}});
                        stack.push_back({kind, -1});
                    }
                } else if (stack.size() == 1) {
                    IcsBlock& block = layout.blocks.back();
                    block.components.push_back(IcsComponent{kind, at, bytes.size(), false, false, {}, false});
                    stack.push_back({kind, static_cast<int>(block.components.size() - 1)});
                } else {
                    stack.push_back({kind, -1});
                }
            } else {
                // With VCALENDAR, VEVENT and VALARM open, END:VEVENT matches at j = 1: the VALARM
                // is dropped first, then the VEVENT ends past this line and is closed. With
                // END:VCALENDAR instead, the VEVENT ends where that line begins and stays not
                // closed.
                for (std::size_t j = stack.size(); j-- > 0;) {
                    if (stack[j].kind != kind) continue;
                    // Inner entries left open end where this line begins.
                    if (j + 1 < stack.size()) closeFrom(j + 1, at, false);
                    closeFrom(j, end, true);
                    handled = true;
                    break;
                }
            }
        }
        if (!handled && !value) {
            if (stack.size() == 1) {
                if (splitContentLine(line).property) layout.blocks.back().properties.push_back({at, end});
            } else if (stack.size() == 2 && stack[1].component >= 0) {
                IcsComponent& component = layout.blocks.back().components[static_cast<std::size_t>(stack[1].component)];
                if (isKind(component.kind)) {
                    if (!component.hasUid && namesEqual(name, "UID")) {
                        component.hasUid = true;
                        // uidOf gets the raw bytes, not `line`, because it repairs each physical
                        // line before joining them.
                        component.uid = uidOf(raw);
                    } else if (namesEqual(name, "RECURRENCE-ID")) {
                        component.hasRecurrenceId = true;
                    }
                }
            }
        }
        at = end;
    }
    if (!stack.empty()) closeFrom(0, bytes.size(), false);
    return layout;
}

}  // namespace corvelane::platform::ics
