/*
 * Splits a component's text into raw lines, marks which are the component's own property lines,
 * and edits by swapping, adding or erasing whole lines. Joining the lines gives the text back, so
 * a line no edit touched returns with its exact bytes. Lookups unfold and split a line on demand;
 * replacements are built and folded here, with the line ending their place calls for. The
 * parameter helpers cut a raw parameter string at semicolons, so that callers can carry chosen
 * parameters over to a new line.
 */
#include "platform/calendar/IcsComponentEdit.h"

#include <algorithm>

namespace corvelane::platform::ics {
namespace {

constexpr std::size_t kFoldOctets = 75;

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view other) { return namesEqual(name, other); });
}

}  // namespace

// A property line counts as the component's own only while exactly one component is open, which
// keeps the lines of a VALARM inside out of reach. Lines that fit no case, such as nested ones or
// an END that closes nothing, keep Role::other and are only carried along.
ComponentEdit::ComponentEdit(std::string_view text) {
    std::vector<std::string> open;  // kinds of the components open here, outermost first
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = contentLineEnd(text, at);
        const std::string_view raw = text.substr(at, end - at);
        const ContentLine parts = splitContentLine(unfoldLine(raw));
        Line line{std::string(raw), parts.name, Role::other};
        if (lines_.empty()) ending_ = std::string(lineEnding(raw));
        const bool begins = parts.property && parts.name == "BEGIN";
        const bool ends = parts.property && parts.name == "END";
        std::string kind = parts.value;
        for (char& c : kind) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        auto closed = ends ? std::find(open.rbegin(), open.rend(), kind) : open.rend();
        if (begins) {
            open.push_back(kind);
        } else if (closed != open.rend()) {
            // An END closes its match and whatever is still open inside it. With VEVENT and VALARM
            // open, END:VEVENT is found one step from the innermost, and 2 - 1 = 1 marks it as the
            // end of the whole component, though the VALARM was never closed.
            if (open.size() - static_cast<std::size_t>(closed - open.rbegin()) == 1) line.role = Role::componentEnd;
            open.erase(std::prev(closed.base()), open.end());
        } else if (open.size() == 1 && parts.property && !ends) {
            line.role = Role::own;
        }
        lines_.push_back(std::move(line));
        at = end;
    }
    if (ending_.empty()) ending_ = "\r\n";
}

std::size_t ComponentEdit::endIndex() const {
    for (std::size_t i = lines_.size(); i-- > 0;) {
        if (lines_[i].role == Role::componentEnd) return i;
    }
    return lines_.size();
}

std::optional<ContentLine> ComponentEdit::line(std::string_view name) const {
    for (const auto& line : lines_) {
        if (line.role == Role::own && namesEqual(line.name, name)) return splitContentLine(unfoldLine(line.bytes));
    }
    return std::nullopt;
}

std::string ComponentEdit::made(std::string_view name, std::string_view params, std::string_view value,
                                std::string_view ending) const {
    // `params` must bring its own leading semicolon and `value` must already be escaped: DTSTART,
    // ;VALUE=DATE and 20240105 give DTSTART;VALUE=DATE:20240105.
    std::string unfolded(name);
    unfolded.append(params);
    unfolded += ':';
    unfolded.append(value);
    return foldedLine(unfolded, ending.empty() ? std::string_view(ending_) : ending);
}

void ComponentEdit::set(std::string_view name, std::string_view params, std::string_view value,
                        std::initializer_list<std::string_view> alsoReplacing) {
    auto at = std::find_if(lines_.begin(), lines_.end(),
                           [&](const Line& line) { return line.role == Role::own && namesEqual(line.name, name); });
    if (at == lines_.end()) {
        at = std::find_if(lines_.begin(), lines_.end(),
                          [&](const Line& line) { return line.role == Role::own && oneOf(line.name, alsoReplacing); });
    }
    if (at == lines_.end()) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(endIndex()),
                      Line{made(name, params, value, ending_), std::string(name), Role::own});
        return;
    }
    const std::size_t kept = static_cast<std::size_t>(at - lines_.begin());
    lines_[kept] = Line{made(name, params, value, lineEnding(lines_[kept].bytes)), std::string(name), Role::own};
    // Going backwards keeps the indexes still to be visited valid after an erase. The kept line
    // may bear a matching name itself, so it is skipped by index; an erase before it shifts it
    // down, but the loop has passed it by then.
    for (std::size_t i = lines_.size(); i-- > 0;) {
        if (i != kept && lines_[i].role == Role::own && (namesEqual(lines_[i].name, name) || oneOf(lines_[i].name, alsoReplacing))) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void ComponentEdit::insertAfter(std::string_view after, std::string_view name, std::string_view params,
                                std::string_view value) {
    auto at = std::find_if(lines_.begin(), lines_.end(),
                           [&](const Line& line) { return line.role == Role::own && namesEqual(line.name, after); });
    const std::size_t index = at == lines_.end() ? endIndex() : static_cast<std::size_t>(at - lines_.begin()) + 1;
    const std::string_view ending = at == lines_.end() ? std::string_view(ending_) : lineEnding(at->bytes);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index),
                  Line{made(name, params, value, ending), std::string(name), Role::own});
}

void ComponentEdit::remove(std::string_view name) {
    lines_.erase(std::remove_if(lines_.begin(), lines_.end(),
                                [&](const Line& line) { return line.role == Role::own && namesEqual(line.name, name); }),
                 lines_.end());
}

std::string ComponentEdit::text() const {
    std::string text;
    for (const auto& line : lines_) text += line.bytes;
    return text;
}

namespace {

std::string filteredParams(std::string_view params, std::initializer_list<std::string_view> names, bool named) {
    std::string kept;
    std::size_t at = 0;
    while (at < params.size()) {
        // One ";NAME=value" up to the next ';' outside quotes.
        std::size_t end = at + 1;
        // A quoted semicolon belongs to the value: ;X="a;b";VALUE=DATE is two parameters, not
        // three.
        bool quoted = false;
        for (; end < params.size(); ++end) {
            if (params[end] == '"') quoted = !quoted;
            if (params[end] == ';' && !quoted) break;
        }
        const std::string_view parameter = params.substr(at, end - at);
        // The name starts after the semicolon: in ;TZID=Europe/Paris the equals sign is at 5,
        // which leaves 4 characters. A parameter without an equals sign is all name.
        const std::string_view name = parameter.substr(1, parameter.find('=') == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : parameter.find('=') - 1);
        if (oneOf(name, names) == named) kept.append(parameter);
        at = end;
    }
    return kept;
}

}  // namespace

std::string withoutParams(std::string_view params, std::initializer_list<std::string_view> names) {
    return filteredParams(params, names, false);
}

std::string onlyParams(std::string_view params, std::initializer_list<std::string_view> names) {
    return filteredParams(params, names, true);
}

std::string foldedLine(std::string_view unfolded, std::string_view ending) {
    std::string text;
    std::size_t at = 0;
    std::size_t room = kFoldOctets;
    do {
        // A two-byte character at offsets 74 and 75 moves the cut from 75 back to 74. The bound of
        // at + 1 makes a round take at least one byte, so the loop ends even on malformed text.
        std::size_t cut = std::min(unfolded.size(), at + room);
        // Never between the bytes of one character.
        while (cut < unfolded.size() && cut > at + 1 && (static_cast<unsigned char>(unfolded[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        if (at != 0) text += ' ';
        text.append(unfolded.substr(at, cut - at));
        text.append(ending);
        at = cut;
        // The space that starts a continuation counts towards the limit: 200 ASCII octets are cut
        // into 75, 74 and 51.
        room = kFoldOctets - 1;
    } while (at < unfolded.size());
    return text;
}

}  // namespace corvelane::platform::ics
