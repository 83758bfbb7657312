// The text a PDF reader extracts from a printed sheet, made the text that was
// printed.
//
// WebKit's printer is handed glyphs without their text, so it names each
// glyph (in the fonts' ToUnicode maps) by the lowest code point that the
// font's character map gives that glyph. Where a font draws several
// characters with one glyph, the name is often not the character printed:
// Noto CJK draws the ideograph 自 (U+81EA) and the Kangxi radical ⾃ (U+2F83)
// alike, so the sheet says ⾃ and a search for 自 finds nothing; a ligature
// glyph reads as its presentation form (ﬁ for "fi").
//
// `nameGlyphsAsPrinted` renames such glyphs after the sheet's own text: for a
// glyph whose name is one of several characters the font draws with it (or a
// form whose compatibility decomposition differs from it), it takes the
// candidate that `printedText` holds; where the text holds several, the most
// frequent; where it holds none, the name stays. The corrected maps are
// appended to the PDF as an incremental update, so everything else in the
// file stays byte for byte. A PDF it cannot follow comes back unchanged.
//
// Fonts are looked up by their PostScript names through fontconfig; what a
// font's map shares is read once per process. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace corvelane::platform {

std::string nameGlyphsAsPrinted(std::string pdf, std::string_view printedText);

}  // namespace corvelane::platform
