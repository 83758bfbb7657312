// The composition steps around the renderer: order, scratch folder, failures.
// A fake renderer stands in for WebKit so these need no display.
#include "core/engine/print/PrintPDFComposer.h"
#include "core/engine/print/PrintPDFError.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace corvelane {
namespace {

namespace fs = std::filesystem;

// Reads bytes unchanged. A file that cannot be opened gives an empty string, which shows up in the
// tests as an empty pdf() text.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stands in for the output PDF. It writes to a vector owned by the renderer, so a test can still
// look at the pages after the composer has destroyed the document.
struct FakeDocument : PrintPdfDocument {
    std::vector<std::string>* pages;
    std::function<bool(std::string_view)> accept = [](std::string_view) { return true; };
    // Makes pageCount disagree with the pages really appended, to imitate an incomplete document.
    std::int64_t extraCount = 0;
    bool giveData = true;

    explicit FakeDocument(std::vector<std::string>* p) : pages(p) {}
    // A refused page is not stored and does not count. An accepted one gets its orientation as a
    // prefix, so the sheet a in portrait ends up as P:pdf(a).
    bool appendA4Page(std::string_view pdf, bool landscape) override {
        if (!accept(pdf)) return false;
        pages->push_back(std::string(landscape ? "L:" : "P:") + std::string(pdf));
        return true;
    }
    std::int64_t pageCount() const override { return static_cast<std::int64_t>(pages->size()) + extraCount; }
    std::optional<std::string> data() override {
        if (!giveData) return std::nullopt;
        std::string all;
        for (const std::string& p : *pages) all += p + "|";
        return all;
    }
};

// Records what the composer shows it, and answers with texts that name the sheet.
struct FakeRenderer : PrintSheetRenderer {
    // One entry for each sheet that got past beforeRender, so its size tells how many renders took
    // place.
    std::vector<fs::path> folders;
    std::vector<std::vector<std::string>> listings;  // folder contents at each render
    std::vector<unsigned> folderModes;
    std::vector<std::string> pages;                  // appended to the output
    std::function<void(std::size_t)> beforeRender = [](std::size_t) {};
    std::function<void(FakeDocument&)> configureDocument = [](FakeDocument&) {};
    std::vector<bool> landscapeSeen;

    // The result wraps the content of the HTML file, so the composer must have written that file
    // before it calls this. Nothing is written to pdfFile, which is why the listings hold HTML
    // files only.
    std::string renderSheet(const fs::path& htmlFile, const fs::path& pdfFile, bool landscape) override {
        // Passes the zero-based number of this render and runs before anything is recorded. A hook
        // that throws at 1 therefore leaves exactly one folder entry behind.
        beforeRender(folders.size());
        fs::path folder = htmlFile.parent_path();
        EXPECT_EQ(pdfFile.parent_path(), folder);
        folders.push_back(folder);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted to make the listings
        // comparable.
        std::sort(names.begin(), names.end());
        listings.push_back(names);
        struct stat st {};
        ::stat(folder.c_str(), &st);
        folderModes.push_back(st.st_mode & 0777);
        landscapeSeen.push_back(landscape);
        return "pdf(" + readText(htmlFile) + ")";
    }
    // The hook adjusts the document before the composer sees it. The document points into this
    // renderer, which must therefore outlive it.
    std::unique_ptr<PrintPdfDocument> newDocument() override {
        auto doc = std::make_unique<FakeDocument>(&pages);
        configureDocument(*doc);
        return doc;
    }
};

// Points the user's temporary directory at a private folder, so that the
// scratch folders of this test can be counted without seeing anyone else's.
class PrintComposer : public ::testing::Test {
protected:
    // Saves the old value before overwriting it, since the environment is shared by the whole
    // process.
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        if (old) oldTmp_ = old;
        ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    }
    // An empty oldTmp_ means that the variable was not set at all, so it is removed again rather
    // than set to an empty text.
    void TearDown() override {
        if (oldTmp_)
            ::setenv("TMPDIR", oldTmp_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // Counts direct entries of the private directory, so zero means that the composer left nothing
    // behind, neither folders nor files.
    std::size_t scratchFolders() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(tmp_.path()), fs::directory_iterator()));
    }

    test::TempDir tmp_;
    std::optional<std::string> oldTmp_;
};

// The error has to come before any side effect: no output document is requested and no scratch
// folder remains.
TEST_F(PrintComposer, AnEmptyJobFailsWithEmptyOutputAndCreatesNothing) {
    FakeRenderer renderer;
    bool documentMade = false;
    renderer.configureDocument = [&](FakeDocument&) { documentMade = true; };
    try {
        PrintPDFComposer::composePDF({}, false, renderer);
        FAIL();
    } catch (const PrintPDFError& e) {
        EXPECT_EQ(e, PrintPDFError::emptyOutput());
        EXPECT_EQ(e.describe(), "emptyOutput");
    }
    EXPECT_FALSE(documentMade);
    EXPECT_EQ(scratchFolders(), 0u);
}

// The listings show when files appear: at the first render only page-0.html exists, at the third
// all three do. Each sheet is thus written just before its own render, and earlier ones stay until
// the whole folder goes.
TEST_F(PrintComposer, SheetsAreRenderedInOrderFromOnePrivateFolderThatIsRemovedAfterwards) {
    FakeRenderer renderer;
    std::string pdf = PrintPDFComposer::composePDF({"<p>一</p>", "<p>二</p>", "<p>三</p>"}, false, renderer);

    EXPECT_EQ(pdf, "P:pdf(<p>一</p>)|P:pdf(<p>二</p>)|P:pdf(<p>三</p>)|");
    ASSERT_EQ(renderer.folders.size(), 3u);
    EXPECT_EQ(renderer.folders[0], renderer.folders[2]);
    EXPECT_TRUE(renderer.folders[0].filename().string().starts_with("corvelane-print-"));
    EXPECT_EQ(renderer.folders[0].filename().string().size(), std::string("corvelane-print-").size() + 36);
    EXPECT_EQ(renderer.folders[0].parent_path(), tmp_.path());
    EXPECT_EQ(renderer.listings[0], std::vector<std::string>{"page-0.html"});
    EXPECT_EQ(renderer.listings[2], (std::vector<std::string>{"page-0.html", "page-1.html", "page-2.html"}));
    // Only the owner may enter the folder, and this must already hold while the sheets are
    // rendered. The mode is recorded during each render because the folder no longer exists at
    // this point.
    for (unsigned mode : renderer.folderModes) EXPECT_EQ(mode, 0700u);
    EXPECT_FALSE(fs::exists(renderer.folders[0]));
    EXPECT_EQ(scratchFolders(), 0u);
}

TEST_F(PrintComposer, LandscapeReachesTheRendererAndThePageSize) {
    FakeRenderer renderer;
    EXPECT_EQ(PrintPDFComposer::composePDF({"a"}, true, renderer), "L:pdf(a)|");
    EXPECT_EQ(renderer.landscapeSeen, std::vector<bool>{true});
}

// The renderer's exception arrives with its own type and message instead of being turned into a
// PrintPDFError.
TEST_F(PrintComposer, ARendererFailurePassesThroughAndTheFolderIsStillRemoved) {
    FakeRenderer renderer;
    renderer.beforeRender = [](std::size_t i) {
        if (i == 1) throw std::runtime_error("navigation failed");
    };
    // The inner handler checks the message and rethrows, so that the outer macro can still check
    // the type.
    EXPECT_THROW(
        {
            try {
                PrintPDFComposer::composePDF({"a", "b", "c"}, false, renderer);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "navigation failed");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(renderer.folders.size(), 1u);
    EXPECT_EQ(scratchFolders(), 0u);
}

TEST_F(PrintComposer, PagesThatGiveNoUsablePageFailWithTheirIndex) {
    // One run for each position, so that first, middle and last sheet all report their own index.
    for (const char* refused : {"pdf(a)", "pdf(b)", "pdf(c)"}) {
        FakeRenderer renderer;
        renderer.configureDocument = [&](FakeDocument& doc) {
            doc.accept = [refused](std::string_view pdf) { return pdf != refused; };
        };
        // The letter at position 4 of pdf(b) is b, which gives index 1; the sheets are named a, b,
        // c for this reason.
        const std::int64_t expected = refused[4] - 'a';
        try {
            PrintPDFComposer::composePDF({"a", "b", "c"}, false, renderer);
            FAIL() << refused;
        } catch (const PrintPDFError& e) {
            EXPECT_EQ(e, PrintPDFError::emptyPage(expected)) << e.describe();
        }
        // Nothing after the failing sheet reaches the output.
        EXPECT_EQ(renderer.pages.size(), static_cast<std::size_t>(expected));
    }
    {
        // A sheet that is not UTF-8 text is refused before it is written or rendered.
        FakeRenderer renderer;
        try {
            // The byte C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte, so the
            // text is invalid.
            PrintPDFComposer::composePDF({"a", std::string("\xC3\x28")}, false, renderer);
            FAIL();
        } catch (const PrintPDFError& e) {
            EXPECT_EQ(e, PrintPDFError::emptyPage(1));
        }
        // Only sheet 0 reached the renderer.
        EXPECT_EQ(renderer.folders.size(), 1u);
    }
    EXPECT_EQ(scratchFolders(), 0u);
}

TEST_F(PrintComposer, AnEarlierSheetsFailureWinsOverALaterRenderFailure) {
    // Sheet 0 is set into the output while sheet 1 renders; both fail, and sheet 0 is reported.
    FakeRenderer renderer;
    renderer.configureDocument = [](FakeDocument& doc) {
        doc.accept = [](std::string_view pdf) { return pdf != "pdf(a)"; };
    };
    renderer.beforeRender = [](std::size_t i) {
        if (i == 1) throw std::runtime_error("load failed");
    };
    try {
        PrintPDFComposer::composePDF({"a", "b"}, false, renderer);
        FAIL();
    } catch (const PrintPDFError& e) {
        // Although the exception of sheet 1 is thrown while the composer still has to report sheet
        // 0, the lower index decides. A change to how rendering and appending overlap must keep
        // this order.
        EXPECT_EQ(e, PrintPDFError::emptyPage(0));
    }
    EXPECT_EQ(scratchFolders(), 0u);
}

// Variant 0 has two pages appended but reports three; variant 1 has the right count but gives no
// data. Neither can be blamed on one sheet, so both end in emptyOutput and not in emptyPage.
TEST_F(PrintComposer, AnIncompleteOrUnwritableDocumentFailsWithEmptyOutput) {
    for (int variant = 0; variant < 2; ++variant) {
        FakeRenderer renderer;
        renderer.configureDocument = [&](FakeDocument& doc) {
            if (variant == 0) doc.extraCount = 1;
            else doc.giveData = false;
        };
        try {
            PrintPDFComposer::composePDF({"a", "b"}, false, renderer);
            FAIL() << variant;
        } catch (const PrintPDFError& e) {
            EXPECT_EQ(e, PrintPDFError::emptyOutput()) << variant;
        }
    }
    EXPECT_EQ(scratchFolders(), 0u);
}

// TMPDIR names a regular file, so no folder can be created below it. The file system error passes
// through unchanged, and it comes before the first render. TearDown puts the variable back.
TEST_F(PrintComposer, AnUnusableTemporaryDirectoryFailsWithTheFileSystemError) {
    ::setenv("TMPDIR", (tmp_.path() / "file").c_str(), 1);
    std::ofstream(tmp_.path() / "file") << "not a folder";
    FakeRenderer renderer;
    EXPECT_THROW(PrintPDFComposer::composePDF({"a"}, false, renderer), fs::filesystem_error);
    EXPECT_TRUE(renderer.folders.empty());
}

}  // namespace
}  // namespace corvelane
