/*
 * Turns a formatting command into one edit of the document. The entry point first rejects
 * selections that are out of range or split a character, then picks a strategy by command: inline
 * markers, line markers, a code fence, or a block inserted after the selection. Each strategy ends
 * in the shared replace step, which keeps the resulting text and the recorded replacement in
 * agreement. The helpers index the text without checks of their own and rely on that first
 * validation.
 */
#include "core/engine/markdown/MarkdownEditing.h"

#include "core/engine/markdown/MarkdownEditSteps.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace corvelane::MarkdownEditing {
namespace {

using namespace MarkdownEditSteps;

// Both ends of the selection must fall between user-perceived characters, so
// that an edit never splits a surrogate pair or a combined character.
bool isValidSelection(std::u16string_view text, TextRange selection) {
    if (selection.location == textRangeNotFound || selection.location < 0 || selection.length < 0) return false;
    const std::int64_t size = length(text);
    // Subtracting from the size instead of adding location and length avoids signed overflow when
    // the length is huge.
    if (selection.location > size || selection.length > size - selection.location) return false;
    const std::int64_t end = selection.location + selection.length;
    if (size > INT32_MAX) return false;  // beyond what the break iterator can index

    // This constructor aliases the caller's text instead of copying it. The string is declared
    // before the iterator that reads it, so it is destroyed after it.
    icu::UnicodeString ustring(false, text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the boundaries independent of the user's language settings.
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return false;
    characters->setText(ustring);
    return characters->isBoundary(static_cast<int32_t>(selection.location)) &&
           characters->isBoundary(static_cast<int32_t>(end));
}

std::u16string backticks(std::size_t n) { return std::u16string(n, u'`'); }

// Removes the backticks when the selection has equal runs at both ends with something between
// them; otherwise wraps it in a fence that its content cannot close.
MarkdownEdit inlineCode(std::u16string_view text, TextRange selection) {
    std::u16string_view selected =
        text.substr(static_cast<std::size_t>(selection.location), static_cast<std::size_t>(selection.length));
    std::size_t leading = 0;
    while (leading < selected.size() && selected[leading] == u'`') ++leading;
    std::size_t trailing = 0;
    while (trailing < selected.size() && selected[selected.size() - 1 - trailing] == u'`') ++trailing;
    // The size test excludes a selection made up of backticks alone: for "``" both counts are 2,
    // and 4 < 2 fails, so it is wrapped as content.
    if (leading == trailing && leading > 0 && leading + trailing < selected.size())
        return wrapToggle(text, selection, backticks(leading), backticks(leading), u"文字");

    // A code span ends at a run of exactly the fence's length, so the fence is one longer than any
    // run inside: "a``b" gets three backticks, an empty selection gets one.
    const std::u16string fence = backticks(longestBacktickRun(selected) + 1);
    bool spaced = false;
    // A backtick at an end would merge with the fence, so "`a" becomes "`` `a ``". Markdown also
    // strips one space from each end of a span unless it is all spaces, so content with a space at
    // an end gets an extra pair to lose.
    if (!selected.empty()) {
        const bool backtickEnd = selected.front() == u'`' || selected.back() == u'`';
        const bool spaceEnd = selected.front() == u' ' || selected.back() == u' ';
        const bool notOnlySpaces = selected.find_first_not_of(u' ') != std::u16string_view::npos;
        spaced = backtickEnd || (spaceEnd && notOnlySpaces);
    }
    const std::u16string spacer = spaced ? u" " : u"";
    return wrapToggle(text, selection, fence + spacer, spacer + fence, u"代码");
}

// Puts the selection between fence lines. This command does not toggle: running it on fenced text
// adds another fence, made longer than any run of backticks inside and at least three long.
MarkdownEdit codeBlock(std::u16string_view text, TextRange selection) {
    const auto loc = static_cast<std::size_t>(selection.location);
    const auto end = loc + static_cast<std::size_t>(selection.length);
    std::u16string_view selected = text.substr(loc, end - loc);
    const std::u16string fence = backticks(std::max<std::size_t>(longestBacktickRun(selected) + 1, 3));
    // The fences must stand on lines of their own, so a line break is added on a side where the
    // neighbouring character is not already one. At the start or end of the text none is needed.
    const bool breakBefore = loc > 0 && text[loc - 1] != u'\n';
    const bool breakAfter = end < text.size() && text[end] != u'\n';
    const std::u16string_view body = selected.empty() ? std::u16string_view(u"代码") : selected;

    std::u16string block;
    if (breakBefore) block += u'\n';
    block.append(fence).append(u"\n");
    // Measured before the body is appended. For "ab" with "b" selected, the block so far is a
    // break, three backticks and a break, so the body starts at 1 + 5 = 6.
    const std::int64_t bodyStart = selection.location + length(block);
    block.append(body).append(u"\n").append(fence);
    if (breakAfter) block += u'\n';
    return replace(text, selection, block, TextRange{bodyStart, length(body)});
}

// Inserts after the selection and leaves the selected text in place, which is why the replaced
// range has length 0. Blank lines separate the block from text on either side; with the caret at
// the end of "ab" the block starts at 2 + 2 = 4.
MarkdownEdit insertBlock(std::u16string_view text, TextRange selection, std::u16string_view block) {
    const std::int64_t at = selection.location + selection.length;
    std::u16string inserted;
    if (at > 0) inserted += u"\n\n";
    const std::int64_t blockStart = at + length(inserted);
    inserted.append(block);
    if (at < length(text)) inserted += u"\n\n";
    return replace(text, TextRange{at, 0}, inserted, TextRange{blockStart, length(block)});
}

// Takes the lowest number whose marker does not occur in the text: with [^1] and [^3] present it
// is 2. The closing bracket is part of the search, so [^10] does not count as 1.
MarkdownEdit footnote(std::u16string_view text, TextRange selection) {
    std::u16string number;
    for (std::size_t n = 1;; ++n) {
        std::string digits = std::to_string(n);
        number.assign(digits.begin(), digits.end());
        if (text.find(u"[^" + number + u"]") == std::u16string_view::npos) break;
    }
    return insertBlock(text, selection, u"脚注[^" + number + u"]\n\n[^" + number + u"]: 注释内容");
}

}  // namespace

std::optional<MarkdownEdit> apply(MarkdownFormat format, std::u16string_view text, TextRange selection) {
    if (!isValidSelection(text, selection)) return std::nullopt;
    switch (format) {
    case MarkdownFormat::bold: return wrapToggle(text, selection, u"**", u"**", u"文字");
    case MarkdownFormat::italic: return wrapToggle(text, selection, u"_", u"_", u"文字");
    case MarkdownFormat::strikethrough: return wrapToggle(text, selection, u"~~", u"~~", u"文字");
    case MarkdownFormat::highlight: return wrapToggle(text, selection, u"==", u"==", u"文字");
    case MarkdownFormat::formula: return wrapToggle(text, selection, u"$", u"$", u"x^2");
    // The line breaks belong to the markers, so removing the format requires them around the
    // formula as well.
    case MarkdownFormat::formulaBlock: return wrapToggle(text, selection, u"\n$$\n", u"\n$$\n", u"E = mc^2");
    case MarkdownFormat::link:
        return wrapToggle(text, selection, u"[", u"](" + std::u16string(placeholderLinkAddress) + u")", u"链接文字");
    case MarkdownFormat::image:
        return wrapToggle(text, selection, u"![", u"](" + std::u16string(placeholderImageAddress) + u")", u"图片说明");
    case MarkdownFormat::heading1:
    case MarkdownFormat::heading2:
    case MarkdownFormat::heading3:
    case MarkdownFormat::bulletList:
    case MarkdownFormat::numberedList:
    case MarkdownFormat::taskList:
    case MarkdownFormat::quote: return linePrefixToggle(format, text, selection);
    case MarkdownFormat::inlineCode: return inlineCode(text, selection);
    case MarkdownFormat::codeBlock: return codeBlock(text, selection);
    case MarkdownFormat::table: return insertBlock(text, selection, u"| 列一 | 列二 |\n| --- | --- |\n| 内容 | 内容 |");
    case MarkdownFormat::footnote: return footnote(text, selection);
    }
    // Every enumerator returns above; this is reached just for a value outside the enumeration.
    return std::nullopt;
}

}  // namespace corvelane::MarkdownEditing
