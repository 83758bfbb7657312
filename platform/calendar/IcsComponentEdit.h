// An edit of one component's text that keeps every line it does not change
// byte for byte, folding and line endings included. A changed property is
// replaced where it stands; a new one goes before the component's END line
// (or right after a named line); a removed one leaves nothing behind. Only
// the component's own lines are edited, never those of components inside it
// (a VALARM keeps its SUMMARY). New lines are folded at 75 octets, never
// inside a UTF-8 sequence, and end the way the component's lines end.
//
// Nesting follows the layout's rules (IcsLayout.h). Pure; any thread.
#pragma once

#include "platform/calendar/IcsLayout.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelane::platform::ics {

class ComponentEdit {
public:
    // `text`: a component from its BEGIN line through its END line.
    explicit ComponentEdit(std::string_view text);

    // The first own line of that name, taken apart (its bytes as written).
    std::optional<ContentLine> line(std::string_view name) const;

    // NAME, params and value as a line in place of the first own line named
    // `name` (or, without one, of the first named in `alsoReplacing`); the
    // other own lines of those names go. With none, it goes before END.
    void set(std::string_view name, std::string_view params, std::string_view value,
             std::initializer_list<std::string_view> alsoReplacing = {});
    // A new line right after the first own line named `after`, else before END.
    void insertAfter(std::string_view after, std::string_view name, std::string_view params, std::string_view value);
    void remove(std::string_view name);

    std::string text() const;
    // How the component's lines end ("\r\n" when it does not say).
    const std::string& ending() const { return ending_; }

private:
    enum class Role { own, other, componentEnd };  // own: a property line of the component itself
    struct Line {
        std::string bytes;
        std::string name;
        Role role = Role::other;
    };
    std::string made(std::string_view name, std::string_view params, std::string_view value,
                     std::string_view ending) const;
    std::size_t endIndex() const;

    std::vector<Line> lines_;
    std::string ending_;
};

// `params` ("" or ";A=1;B=2") without the parameters of those names.
std::string withoutParams(std::string_view params, std::initializer_list<std::string_view> names);
// The same with only the parameters of those names.
std::string onlyParams(std::string_view params, std::initializer_list<std::string_view> names);

// An unfolded content line folded as iCalendar writes it, with `ending`
// after each physical line.
std::string foldedLine(std::string_view unfolded, std::string_view ending);

}  // namespace corvelane::platform::ics
