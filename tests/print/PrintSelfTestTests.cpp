// The print pipeline end to end with the real engine and the real WebKit
// view (needs a display): the launch self-test's PDF read back with
// pdftotext, its failure line, and the preview channel's images of a real
// job through a bridge.
#include "app/shell/print/PrintChannels.h"
#include "app/shell/print/PrintSelfTest.h"
#include "app/shell/print/gtk/WebKitPrintRenderer.h"
#include "core/store/SQLiteTaskStore.h"
#include "platform/pdf/PdfPages.h"

#include "BridgeFixture.h"
#include "PrintBridge.h"
#include "PrintJobSupport.h"
#include "PrintFakes.h"
#include "fakes/TestBridgeRoot.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace corvelane {
namespace {

using nlohmann::json;

std::shared_ptr<PrintJobQueue> sharedJobs() {
    static auto jobs = std::make_shared<PrintJobQueue>(
        enginePagination(test::testEngine()),
        []() -> std::unique_ptr<PrintSheetRenderer> { return std::make_unique<WebKitPrintRenderer>(); });
    return jobs;
}

std::string pdfText(const std::filesystem::path& pdf) {
    std::string command = "pdftotext -enc UTF-8 '" + pdf.string() + "' -";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    return text;
}

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct PrintSelfTestRun : ::testing::Test {
    bool schedule(const std::map<std::string, std::string>& environment) {
        return PrintSelfTest::schedule(environment, *queue, sharedJobs(), [] { return std::string("2026-03-01"); }, log);
    }
    test::TempDir dir;
    std::shared_ptr<test::ManualMainQueue> queue = std::make_shared<test::ManualMainQueue>();
    std::ostringstream log;
};

TEST_F(PrintSelfTestRun, NothingRunsWithoutThePath) {
    EXPECT_FALSE(schedule({}));
    EXPECT_FALSE(schedule({{"CORVELANE_PRINT_DEBUG_PATH", ""}}));
    EXPECT_EQ(queue->pending(), 0u);
    EXPECT_EQ(log.str(), "");
}

TEST_F(PrintSelfTestRun, WritesThePortraitSampleAndReplacesItWhole) {
    const auto target = dir.path() / "self-test.pdf";
    std::ofstream(target) << "old content";
    ASSERT_TRUE(schedule({{"CORVELANE_PRINT_DEBUG_PATH", target.string()}}));
    EXPECT_EQ(fileBytes(target), "old content") << "the job runs after the launch, not inside schedule";
    queue->pump();
    EXPECT_EQ(log.str(), "");
    const auto pages = platform::readPdfPages(fileBytes(target));
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_NEAR((*pages)[0].width, 595.5, 0.01);
    EXPECT_NEAR((*pages)[0].height, 842.25, 0.01);
    // Compared as a reader sees text: the PDF names some ideographs by the
    // radicals that share their glyphs (see PrintJobSupport.h).
    const std::string text = test::readerText(pdfText(target));
    for (const char* expected : {"打印管线自检任务甲", "打印管线自检任务乙", "自检事件条目", "打印管线自检", "待办清单"})
        EXPECT_NE(text.find(test::readerText(expected)), std::string::npos) << expected << " missing from:\n" << text;

    ASSERT_TRUE(schedule({{"CORVELANE_PRINT_DEBUG_PATH", target.string()}}));
    queue->pump();
    EXPECT_EQ(log.str(), "");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"self-test.pdf"}) << "no temporary left beside it";
}

TEST_F(PrintSelfTestRun, AMissingFolderGivesTheLogLineAndNoFile) {
    const auto target = dir.path() / "missing" / "self-test.pdf";
    ASSERT_TRUE(schedule({{"CORVELANE_PRINT_DEBUG_PATH", target.string()}}));
    queue->pump();
    const std::string line = log.str();
    EXPECT_TRUE(line.starts_with("Corvelane 打印自检失败：")) << line;
    EXPECT_GT(line.size(), std::string("Corvelane 打印自检失败：\n").size()) << "the description follows";
    // The write error's own description, which names the file; not the
    // domain-and-code line of a bridge reply.
    EXPECT_EQ(line.find("Error Domain="), std::string::npos) << line;
    EXPECT_NE(line.find(target.string()), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

// The text as pdftotext gives it, only without white space (where a reader
// breaks lines and spaces runs is its own guess); every character as it is,
// with no folding of radicals, compatibility forms or ligatures.
std::string withoutSpaces(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\f' && c != '\t' && c != '\r') out += c;
    return out;
}

TEST_F(PrintSelfTestRun, ThePDFsTextIsTheSamplesTextExactly) {
    const auto target = dir.path() / "self-test.pdf";
    ASSERT_TRUE(schedule({{"CORVELANE_PRINT_DEBUG_PATH", target.string()}}));
    queue->pump();
    ASSERT_EQ(log.str(), "");
    const std::string text = withoutSpaces(pdfText(target));
    for (const char* expected : {"打印管线自检任务甲", "打印管线自检任务乙", "自检事件条目", "打印管线自检", "待办清单"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " missing from:\n" << text;
    EXPECT_EQ(text.find("\u2F83"), std::string::npos) << "the radical ⾃ was never printed:\n" << text;
}

// A job exported through the real bridge channel and WebKit view, and what a
// reader copies out of the saved PDF: each title as it was printed, whether
// its font draws it with glyphs that other characters share (自 and ⾃, 目
// and ⽬, 月 and ⽉ in Noto CJK), with Latin ligatures (fi, ffi, fl), or it
// really holds the radical or compatibility form.
TEST(PrintChannelWebKit, ExportedTitlesReadBackExactly) {
    struct Case {
        const char* title;     // the paper's title
        const char* item;      // the one item's title
        const char* notThere;  // what a fault would read instead, absent
    };
    const Case cases[] = {
        {"打印管线自检", "自检事件条目：月度目标", "⾃"},
        {"Office files", "Final fit-out of the flat, efficient", "ﬁ"},
        {"部首⾃的写法", "康熙部首⽉与⽬", "自的"},
        {"兼容汉字", "\uF900\uF901", "\u8C48"},
    };
    test::PrivateFolders folders;
    auto queue = std::make_shared<test::ManualMainQueue>();
    auto view = std::make_shared<test::FakeWebView>();
    auto dialogs = std::make_shared<test::FakeDialogs>();
    auto channels = std::make_shared<PrintChannels>(sharedJobs(), dialogs, queue);
    auto bridge = test::printChannelBridge(channels, queue, folders.dir().file("p.sqlite3"));
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const auto target = folders.dir().path() / ("export-" + std::to_string(++serial) + ".pdf");
        dialogs->answer = target;
        const json request = {
            {"items", json::array({{{"id", "t1"}, {"title", c.item}, {"date", "2026-03-01"}, {"time", "09:00"},
                                    {"done", false}, {"event", false}}})},
            {"options", {{"layout", "list"}, {"anchor", "2026-03-01"}, {"blank", false}}},
            {"title", c.title},
        };
        bridge->receive(test::message("e" + std::to_string(serial), "export-pdf", request), view);
        test::drain(*queue);
        ASSERT_TRUE(std::filesystem::exists(target)) << "the export wrote no file";
        const std::string text = withoutSpaces(pdfText(target));
        EXPECT_NE(text.find(withoutSpaces(c.title)), std::string::npos) << c.title << " missing from:\n" << text;
        EXPECT_NE(text.find(withoutSpaces(c.item)), std::string::npos) << c.item << " missing from:\n" << text;
        EXPECT_EQ(text.find(c.notThere), std::string::npos) << c.notThere << " was never printed:\n" << text;
    }
    bridge.reset();
    test::drain(*queue);
}

TEST(PrintChannelWebKit, PreviewOfThreeItemsGivesPagesOfTwiceTheA4Width) {
    test::PrivateFolders folders;
    auto queue = std::make_shared<test::ManualMainQueue>();
    auto view = std::make_shared<test::FakeWebView>();
    auto channels = std::make_shared<PrintChannels>(sharedJobs(), std::make_shared<test::FakeDialogs>(), queue);
    auto bridge = test::printChannelBridge(channels, queue, folders.dir().file("p.sqlite3"));
    bridge->receive(test::message("pv", "print_preview", PrintSelfTest::sampleRequest("2026-03-01")), view);
    test::drain(*queue);
    const auto replies = test::decodedReplies(*view);
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_FALSE(replies[0].error.has_value()) << *replies[0].error;
    EXPECT_DOUBLE_EQ(replies[0].result["width"].get<double>(), 595.5);
    ASSERT_EQ(replies[0].result["pages"].size(), 1u);
    gsize length = 0;
    guchar* png = g_base64_decode(replies[0].result["pages"][0].get<std::string>().c_str(), &length);
    ASSERT_GE(length, 24u);
    const int width = (png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19];
    g_free(png);
    EXPECT_EQ(width, 1191);
    bridge.reset();
    test::drain(*queue);
}

}  // namespace
}  // namespace corvelane
