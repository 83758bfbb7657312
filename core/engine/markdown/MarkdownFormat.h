// The formatting commands of the markdown editors, in menu order. A command's
// raw value is its own name ("bold", "heading1", ...). Any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace corvelane {

enum class MarkdownFormat {
    bold,
    italic,
    strikethrough,
    highlight,
    heading1,
    heading2,
    heading3,
    bulletList,
    numberedList,
    taskList,
    quote,
    inlineCode,
    codeBlock,
    link,
    image,
    table,
    footnote,
    formula,
    formulaBlock,
};

inline constexpr std::array<MarkdownFormat, 19> allMarkdownFormats = {
    MarkdownFormat::bold,         MarkdownFormat::italic,     MarkdownFormat::strikethrough,
    MarkdownFormat::highlight,    MarkdownFormat::heading1,   MarkdownFormat::heading2,
    MarkdownFormat::heading3,     MarkdownFormat::bulletList, MarkdownFormat::numberedList,
    MarkdownFormat::taskList,     MarkdownFormat::quote,      MarkdownFormat::inlineCode,
    MarkdownFormat::codeBlock,    MarkdownFormat::link,       MarkdownFormat::image,
    MarkdownFormat::table,        MarkdownFormat::footnote,   MarkdownFormat::formula,
    MarkdownFormat::formulaBlock,
};

std::string_view toRawValue(MarkdownFormat format);
std::optional<MarkdownFormat> markdownFormatFromRawValue(std::string_view raw);

}  // namespace corvelane
