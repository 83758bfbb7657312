// The textual structure of an iCalendar file, found in its bytes as written:
// its content lines (a line with its folded continuations), its VCALENDAR
// blocks, each block's own property lines and its components with the bytes
// each covers. Saves edit a file through this structure, so that every byte
// they do not own stays as it was; reads give libical the component texts it
// names, so that what a read shows and what a save finds are the same
// components.
//
// Rules: a line ends at "\n" (a "\r" before it is part of the line ending);
// a line starting with a space or a tab continues the one before. Names of
// properties and components match without regard to case. An END closes the
// innermost open component of its name and whatever is still open inside
// it; an END that closes nothing is an ordinary line. What is still open at
// the end of the file ends there. Lines outside every VCALENDAR belong to no
// block.
//
// Pure functions over bytes, except that finding a UID written with escapes
// asks libical: scanLayout runs under the calendar lock (IcsLock.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvelane::platform::ics {

// Bytes [begin, end) of one content line, its line endings included.
struct LineSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct IcsComponent {
    std::string kind;  // upper case: "VEVENT", "VTODO", "VTIMEZONE", "X-VENDOR-THING", ...
    std::size_t begin = 0;  // its BEGIN line
    std::size_t end = 0;    // just past its END line
    // True when its own END line ends it (not its block's END or the file's end).
    bool closed = false;
    // VEVENT and VTODO: the first UID as libical reads it (text repaired to
    // UTF-8, escapes undone), and whether it names an occurrence.
    bool hasUid = false;
    std::string uid;
    bool hasRecurrenceId = false;
};

struct IcsBlock {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::vector<LineSpan> properties;  // the VCALENDAR's own content lines
    std::vector<IcsComponent> components;  // its direct children, in file order
};

struct IcsLayout {
    std::vector<IcsBlock> blocks;
};

IcsLayout scanLayout(std::string_view bytes);

// One content line taken apart. `name` is upper case; `params` is the raw
// text between the name and the value's colon (empty or starting with ";");
// `property` is false for a line without a name and a colon.
struct ContentLine {
    std::string name;
    std::string params;
    std::string value;
    bool property = false;
};

// The line with its continuations joined and its line endings dropped.
std::string unfoldLine(std::string_view raw);
// The same with every physical line repaired to UTF-8 first, as a read of
// the whole repaired file would see it.
std::string unfoldRepaired(std::string_view raw);
ContentLine splitContentLine(std::string_view unfolded);
// The line ending of a line's last physical line: "\r\n", "\n" or "".
std::string_view lineEnding(std::string_view raw);
// The end of the content line starting at `begin`.
std::size_t contentLineEnd(std::string_view bytes, std::size_t begin);

bool namesEqual(std::string_view a, std::string_view b);

}  // namespace corvelane::platform::ics
