/*
 * Maps each formatting command to its text name and back. The switch is the single source of
 * names, and the reverse lookup searches through it, so the two directions cannot disagree.
 */
#include "core/engine/markdown/MarkdownFormat.h"

namespace corvelane {

// The views refer to string literals and stay valid for the whole program.
std::string_view toRawValue(MarkdownFormat format) {
    switch (format) {
    case MarkdownFormat::bold: return "bold";
    case MarkdownFormat::italic: return "italic";
    case MarkdownFormat::strikethrough: return "strikethrough";
    case MarkdownFormat::highlight: return "highlight";
    case MarkdownFormat::heading1: return "heading1";
    case MarkdownFormat::heading2: return "heading2";
    case MarkdownFormat::heading3: return "heading3";
    case MarkdownFormat::bulletList: return "bulletList";
    case MarkdownFormat::numberedList: return "numberedList";
    case MarkdownFormat::taskList: return "taskList";
    case MarkdownFormat::quote: return "quote";
    case MarkdownFormat::inlineCode: return "inlineCode";
    case MarkdownFormat::codeBlock: return "codeBlock";
    case MarkdownFormat::link: return "link";
    case MarkdownFormat::image: return "image";
    case MarkdownFormat::table: return "table";
    case MarkdownFormat::footnote: return "footnote";
    case MarkdownFormat::formula: return "formula";
    case MarkdownFormat::formulaBlock: return "formulaBlock";
    }
    // A value outside the enumeration gets an empty name.
    return {};
}

// The match is exact and case-sensitive: "Bold" or an empty string finds nothing. A new command
// must also be in allMarkdownFormats to be found here.
std::optional<MarkdownFormat> markdownFormatFromRawValue(std::string_view raw) {
    for (MarkdownFormat format : allMarkdownFormats)
        if (toRawValue(format) == raw) return format;
    return std::nullopt;
}

}  // namespace corvelane
