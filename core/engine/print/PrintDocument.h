// Turns one engine print page into one complete, self-contained HTML document:
// an A4 sheet with a header, a body laid out by the page's kind and a footer,
// styled by an inline style sheet. The renderer prints each document as one
// PDF page, so the markup carries everything (no external resources).
// Stateless pure functions over constant tables; any thread.
#pragma once

#include "core/engine/print/EnginePrintPage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelane::PrintDocument {

// A run of a title: plain text, or one tag word with its leading "#".
struct TitleSegment {
    enum class Kind { text, tag };
    Kind kind;
    std::string value;

    static TitleSegment text(std::string v) { return {Kind::text, std::move(v)}; }
    static TitleSegment tag(std::string v) { return {Kind::tag, std::move(v)}; }
    bool operator==(const TitleSegment&) const = default;
};

// Column labels of a week, Monday first.
inline constexpr std::string_view weekdays[7] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};

// The document of the page at zero-based `index` among `total` pages.
// `paperTitle` and `dateLabel` head every sheet; `landscape` swaps the sheet's
// width and height; `blank` adds empty writing rows to day and checklist pages.
std::string html(const EnginePrintPage& page, std::int64_t index, std::int64_t total, std::string_view paperTitle,
                 std::string_view dateLabel, bool landscape, bool blank);

// A title cut into plain text and tag chips, by the same tag rule as notes.
std::vector<TitleSegment> splitTitleSegments(std::string_view title);

// The building blocks of `html`, exposed for their own tests.
std::string escaped(std::string_view text);
std::string styleSheet(bool landscape);
std::string kicker(const EnginePrintPage& page);
std::string shortDate(std::string_view text);
// The tag (with its "#") that starts at byte offset `hashIndex`, which must be
// the start of a "#" character; none when no tag character follows.
std::optional<std::string> consumeTagBody(std::string_view text, std::size_t hashIndex);
std::string titleHTML(std::string_view title);
std::string item(std::string_view date, const EnginePrintItem& item, bool dated);
std::string weekBody(const EnginePrintPage& page);
std::string monthBody(const EnginePrintPage& page);
std::string noteBody(const EnginePrintPage& page);
std::string listBody(const EnginePrintPage& page, bool blank);

}  // namespace corvelane::PrintDocument
