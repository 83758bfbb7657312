/*
 * Turns page documents into one PDF and reads it back as the pages a reader would see. printJob
 * calls composeJob, which writes an HTML document per page and has the composer print them through
 * the renderer that sharedRenderer keeps for the whole process. The resulting pages are then
 * searched with shows, which passes both the page text and the words it looks for through
 * readerText, so that both sides have the same form.
 */
#include "PrintJobSupport.h"

#include "core/engine/print/PrintDocument.h"
#include "core/engine/print/PrintPDFComposer.h"

#include <gtest/gtest.h>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <memory>

namespace corvelane::test {

WebKitPrintRenderer& sharedRenderer() {
    static std::unique_ptr<WebKitPrintRenderer> renderer;
    // If the constructor throws, the pointer stays empty and the next call tries again. Nothing
    // guards this check against a second thread.
    if (!renderer) renderer = std::make_unique<WebKitPrintRenderer>();
    return *renderer;
}

std::string composeJob(const std::vector<EnginePrintPage>& pages, const std::string& title,
                       const std::string& dateLabel, bool landscape, bool blank) {
    std::vector<std::string> html;
    // Each document is told its index and the total, and the order of this list becomes the order
    // of the PDF's pages. An empty list is passed on, and the composer answers it with an
    // exception.
    for (std::size_t i = 0; i < pages.size(); ++i)
        html.push_back(PrintDocument::html(pages[i], static_cast<std::int64_t>(i),
                                           static_cast<std::int64_t>(pages.size()), title, dateLabel, landscape, blank));
    std::string pdf = PrintPDFComposer::composePDF(html, landscape, sharedRenderer());
    // For looking at a failing job: CORVELANE_TEST_PDF_DIR=/some/folder keeps each PDF.
    if (const char* keep = std::getenv("CORVELANE_TEST_PDF_DIR")) {
        // Numbers count up through the process, so a second run writes over the files of the
        // first. The folder has to exist already, since opening the stream does not create it.
        static int serial = 0;
        std::ofstream(std::filesystem::path(keep) / ("job-" + std::to_string(++serial) + ".pdf"), std::ios::binary)
            << pdf;
    }
    return pdf;
}

std::vector<platform::PdfPageInfo> printJob(const std::vector<EnginePrintPage>& pages, const std::string& title,
                                            const std::string& dateLabel, bool landscape, bool blank) {
    const std::string pdf = composeJob(pages, title, dateLabel, landscape, blank);
    std::optional<std::vector<platform::PdfPageInfo>> read = platform::readPdfPages(pdf);
    // ASSERT cannot be used in a function that returns a value. An unreadable PDF is therefore
    // recorded as a failure and returned as an empty list, so callers check the size before they
    // take a page.
    EXPECT_TRUE(read.has_value()) << "the composed PDF does not read back";
    return read.value_or(std::vector<platform::PdfPageInfo>{});
}

std::string readerText(const std::string& text) {
    // Simplified-form radicals, which NFKC leaves alone (the Kangxi radicals
    // it already maps to their ideographs).
    static const std::map<UChar32, UChar32> radicals = {
        {0x2EC5, 0x89C1}, {0x2EC6, 0x89D2}, {0x2EC8, 0x8BA0}, {0x2EC9, 0x8D1D}, {0x2ECB, 0x8F66}, {0x2ED0, 0x9485},
        {0x2ED3, 0x957F}, {0x2ED4, 0x95E8}, {0x2ED9, 0x97E6}, {0x2EDA, 0x9875}, {0x2EDB, 0x98CE}, {0x2EDC, 0x98DE},
        {0x2EE0, 0x9963}, {0x2EE2, 0x9A6C}, {0x2EE5, 0x9C7C}, {0x2EE6, 0x9E1F}, {0x2EE7, 0x5364}, {0x2EE8, 0x9EA6},
        {0x2EE9, 0x9EC4}, {0x2EEA, 0x9EFE}, {0x2EEC, 0x9F50}, {0x2EEE, 0x9F7F}, {0x2EF0, 0x9F99}, {0x2EF3, 0x9F9F},
    };
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    icu::UnicodeString normal = nfkc->normalize(icu::UnicodeString::fromUTF8(text), status);
    icu::UnicodeString out;
    // Steps by whole code points, because a character beyond U+FFFF takes two UTF-16 units.
    for (int32_t i = 0; i < normal.length(); i = normal.moveIndex32(i, 1)) {
        UChar32 c = normal.char32At(i);
        if (u_isUWhiteSpace(c)) continue;
        auto found = radicals.find(c);
        // NFKC has run by now, so ⽉ is already 月, while ⻅ (U+2EC5) becomes 见 (U+89C1) only through
        // the table.
        out.append(found == radicals.end() ? c : found->second);
    }
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

// Words are found as substrings, in any order: for "版面 1 / 3" the page must contain "版面", "1", "/"
// and "3". An empty phrase counts as shown.
bool shows(const platform::PdfPageInfo& page, const std::string& phrase) {
    const std::string text = readerText(page.text);
    std::size_t start = 0;
    // The start may equal the size, after a trailing space or for an empty phrase. substr then
    // gives an empty word, which is skipped.
    while (start <= phrase.size()) {
        std::size_t space = phrase.find(' ', start);
        std::string word = phrase.substr(start, space == std::string::npos ? std::string::npos : space - start);
        if (!word.empty() && text.find(readerText(word)) == std::string::npos) return false;
        if (space == std::string::npos) break;
        start = space + 1;
    }
    return true;
}

}  // namespace corvelane::test
