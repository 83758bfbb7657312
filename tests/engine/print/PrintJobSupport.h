// Helpers of the print job tests: the one shared WebKit renderer of the test
// process, a job from page documents to the pages a PDF reader sees, and text
// comparison that ignores the spacing a PDF reader guesses. Main thread only.
#pragma once

#include "core/engine/print/EnginePrintPage.h"
#include "app/shell/print/gtk/WebKitPrintRenderer.h"
#include "platform/pdf/PdfPages.h"

#include <string>
#include <vector>

namespace corvelane::test {

// Created on first use; fails the calling test when GTK cannot start.
WebKitPrintRenderer& sharedRenderer();

// The PDF of sheets for `pages`, composed through the shared renderer.
std::string composeJob(const std::vector<EnginePrintPage>& pages, const std::string& title,
                       const std::string& dateLabel, bool landscape, bool blank);

// Sheets for `pages`, composed into one PDF and read back page by page.
std::vector<platform::PdfPageInfo> printJob(const std::vector<EnginePrintPage>& pages, const std::string& title,
                                            const std::string& dateLabel, bool landscape, bool blank);

// The text as a reader compares it: NFKC, without white space (letter-spaced
// labels come out with gaps that depend on the reader, not on the sheet),
// and with CJK radical code points read as the ideographs they stand for.
// The renderer's PDF maps a glyph that a font shares between an ideograph
// and its radical (月 and ⽉, 见 and ⻅) to the radical, so that is what a
// reader extracts for such characters.
std::string readerText(const std::string& text);

// Whether the page shows every word of `phrase` (words are split at spaces).
// A reader orders runs of different fonts and lines by its own guess, so
// the words are looked for one by one.
bool shows(const platform::PdfPageInfo& page, const std::string& phrase);

}  // namespace corvelane::test
