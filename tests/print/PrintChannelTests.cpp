// The print channels with no display: the engine request, the name rules,
// the preview images, and the four channels through a real bridge with the
// real engine, a renderer that draws sheets with cairo and a dialog port that
// records its alerts and panels.
#include "app/shell/print/PrintChannelError.h"
#include "app/shell/print/PrintChannels.h"
#include "app/shell/print/PrintNames.h"
#include "app/shell/print/PrintPreview.h"
#include "app/shell/print/TemporaryPrintFile.h"
#include "core/engine/CoreEngineError.h"
#include "core/engine/print/PrintRequest.h"
#include "core/store/SQLiteTaskStore.h"
#include "platform/pdf/PdfPages.h"

#include "BridgeFixture.h"
#include "PrintBridge.h"
#include "PrintFakes.h"
#include "fakes/TestBridgeRoot.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace corvelane {
namespace {

using nlohmann::json;

// A file that cannot be opened reads as an empty string, so a missing file shows as a failed
// comparison and not as an exception.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Width and height of a Base64 PNG, read from its header.
std::pair<int, int> pngSize(const std::string& base64) {
    gsize length = 0;
    guchar* bytes = g_base64_decode(base64.c_str(), &length);
    std::string png(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    EXPECT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Through unsigned char, because a plain char may be signed: a byte from 0x80 up would turn
    // negative and spoil the sizes put together below.
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(png[i]); };
    // Width and height are big-endian 32-bit numbers at bytes 16 and 20, after the signature and
    // the first chunk's length and type. The bytes 00 00 04 A7 give 4 * 256 + 167 = 1191.
    return {(at(16) << 24) | (at(17) << 16) | (at(18) << 8) | at(19), (at(20) << 24) | (at(21) << 16) | (at(22) << 8) | at(23)};
}

// Takes the request by value, so the caller's stays as it was. Keys are replaced at the top level
// only: new `options` would push out the old ones whole, not merge with them.
json with(json request, const json& changes) {
    request.update(changes);
    return request;
}

// The items differ where it matters: the first has no time, the last is done. The title stands
// beside `items` and `options`, where the job title and the suggested file name are taken from.
json threeItems() {
    json items = json::array();
    for (int i = 0; i < 3; ++i)
        items.push_back({{"id", "t" + std::to_string(i)},
                         {"title", "任务 " + std::to_string(i)},
                         {"date", "2026-03-01"},
                         {"time", i == 0 ? "" : "09:00"},
                         {"done", i == 2},
                         {"event", false}});
    return {{"items", items}, {"options", {{"layout", "list"}, {"anchor", "2026-03-01"}}}, {"title", "三月"}};
}

// Values of the wrong type become empty ones instead of failing the request: `options` of 3 turns
// into {}. A single item that is no object, the 7 beside {"id":"a"}, empties the whole list, and
// the title is dropped.
TEST(PrintChannelRequest, SendsTheEngineOnlyItemsAndOptionsWithSortedKeys) {
    const struct {
        const char* name;
        json request;
        const char* expected;
    } cases[] = {
        {"empty request", json::object(), R"({"items":[],"options":{}})"},
        {"not an object", json::array({1}), R"({"items":[],"options":{}})"},
        {"items not a list", {{"items", {{"a", 1}}}, {"options", 3}}, R"({"items":[],"options":{}})"},
        {"an item that is no object", {{"items", json::array({json{{"id", "a"}}, 7})}}, R"({"items":[],"options":{}})"},
        {"passed through, keys sorted",
         {{"title", "x"}, {"options", {{"z", 1}, {"a", {{"y", 2}, {"b", 3}}}}}, {"items", json::array({{{"k", "v"}, {"a", true}}})}},
         R"({"items":[{"a":true,"k":"v"}],"options":{"a":{"b":3,"y":2},"z":1}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printEngineRequestJSON(c.request), c.expected);
    }
    // The byte 0xFF cannot occur in UTF-8, so this title cannot be written as JSON. The call has
    // to throw rather than send the engine a changed text.
    EXPECT_ANY_THROW(printEngineRequestJSON({{"items", json::array({{{"title", "a\xff"}}})}}));
}

// In PDF names each slash and colon becomes an underscore and white space at both ends goes.
// "Corvelane" stands in for an empty title only: three spaces are not empty, so they are trimmed
// to nothing and leave ".pdf".
TEST(PrintChannelNames, SuggestsFileNamesAndJobTitlesByTheRules) {
    const struct {
        std::string title;
        std::string expected;
    } pdfNames[] = {
        {"Q3/Plan: review ", "Q3_Plan_ review.pdf"}, {"", "Corvelane.pdf"}, {"   ", ".pdf"},
        {" \n周报:三月/第一周\t", "周报_三月_第一周.pdf"}, {"a_b", "a_b.pdf"},
    };
    for (const auto& c : pdfNames) EXPECT_EQ(PrintNames::suggestedPDFName(c.title), c.expected) << c.title;

    // The ending is compared with case: "notes.MD" does not count as having one and gets a second,
    // while "a.md" and even a bare ".md" stay as they are.
    const struct {
        std::string fileName;
        std::string expected;
    } markdownNames[] = {
        {"notes", "notes.md"}, {"notes.MD", "notes.MD.md"}, {"", "Corvelane.md"}, {"a.md", "a.md"}, {".md", ".md"},
    };
    for (const auto& c : markdownNames) EXPECT_EQ(PrintNames::suggestedMarkdownName(c.fileName), c.expected) << c.fileName;

    // A number is taken as its text, 12 as "12". Null, a missing title and a request that is no
    // object all give an empty title.
    const struct {
        json request;
        std::string title;
    } titles[] = {
        {{{"title", "周报"}}, "周报"}, {{{"title", 12}}, "12"}, {{{"title", nullptr}}, ""}, {json::object(), ""},
        {{{"title", ""}}, ""}, {json::array(), ""},
    };
    for (const auto& c : titles) EXPECT_EQ(PrintNames::jobTitle(c.request), c.title) << c.request.dump();

    // Only true and the number 1 ask for blank rows. Neither 2 nor the text "true" does, and the
    // key counts only inside `options`.
    const struct {
        json request;
        bool blank;
    } blanks[] = {
        {{{"options", {{"blank", true}}}}, true}, {{{"options", {{"blank", 1}}}}, true},
        {{{"options", {{"blank", 0}}}}, false},   {{{"options", {{"blank", "true"}}}}, false},
        {{{"options", {{"blank", 2}}}}, false},   {{{"blank", true}}, false},
    };
    for (const auto& c : blanks) EXPECT_EQ(PrintNames::blankRows(c.request), c.blank) << c.request.dump();
}

// The first page sets the size for all: 2 * 595.5 = 1191 wide and 2 * 842.25 = 1684.5 high, which
// comes out as 1685. The larger second page and the smaller third one get images of the same size.
TEST(PrintChannelPreview, DrawsEveryPageAtTwiceTheFirstPagesSize) {
    const auto preview = previewPageImages(test::pdfWithPages({{595.5, 842.25}, {842.25, 1190.5}, {300, 200}}));
    EXPECT_DOUBLE_EQ(preview["width"].get<double>(), 595.5);
    EXPECT_DOUBLE_EQ(preview["height"].get<double>(), 842.25);
    ASSERT_EQ(preview["pages"].size(), 3u);
    for (const auto& page : preview["pages"]) {
        const std::string text = page.get<std::string>();
        // The images are bare Base64, in one line and without a data URL's prefix.
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_FALSE(text.starts_with("data:"));
        EXPECT_EQ(pngSize(text), std::make_pair(1191, 1685));
    }
    // Width, height and pages, and no further key.
    EXPECT_EQ(preview.size(), 3u);
}

// The last sample has a PDF's header and end mark but no object between them, so a look at the
// first bytes alone would let it through.
TEST(PrintChannelPreview, RefusesBytesThatAreNoPDFWithCodeSix) {
    for (const std::string& bytes : {std::string(), std::string("not a pdf"), std::string("%PDF-1.4\n%%EOF")}) {
        try {
            previewPageImages(bytes);
            ADD_FAILURE() << "accepted " << bytes;
        } catch (const PrintChannelError& error) {
            EXPECT_EQ(error.code(), 6);
            EXPECT_EQ(error.describe(),
                      "Error Domain=CorvelaneReactBridge Code=6 \"PDF 生成失败，请重试\" "
                      "UserInfo={NSLocalizedDescription=PDF 生成失败，请重试}");
        }
    }
}

TEST(PrintChannelTemporaryFile, IsPrivateNeverReplacesAFileAndGoesAway) {
    test::TempDir dir;
    std::filesystem::path path;
    {
        TemporaryPrintFile file("%PDF-bytes", dir.path());
        path = file.path();
        EXPECT_TRUE(path.filename().string().starts_with("corvelane-print-"));
        EXPECT_EQ(path.extension(), ".pdf");
        // The mask leaves the permission bits without the file type: the owner may read and write,
        // group and others may do nothing.
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(fileBytes(path), "%PDF-bytes");
    }
    // The file lives as long as the object: leaving the inner block has removed it.
    EXPECT_FALSE(std::filesystem::exists(path));
    // With no folder to write to, the constructor throws, and the check below shows that nothing
    // stays behind from either attempt.
    EXPECT_THROW(TemporaryPrintFile("x", dir.path() / "missing"), std::filesystem::filesystem_error);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A bridge whose print channels run on the real engine with the cairo
// renderer; the main queue is pumped by hand.
struct PrintChannelBridge : ::testing::Test {
    // The folder has to exist before a job writes its file there. The dialogs get the same path as
    // the channels, so what they see in it is what a job has put there.
    void SetUp() override {
        std::filesystem::create_directories(printFolder);
        dialogs->printFolder = printFolder;
        makeChannels(enginePagination(test::testEngine()));
    }
    // The bridge goes first, then the work still queued is run while the fixture's other members
    // are alive; the tasks may use them.
    void TearDown() override {
        bridge.reset();
        test::drain(*queue);
    }
    // Tests call this again to put another pagination in place of the engine's. The fixture lets
    // go of the old bridge first, since the new one opens the same database file. Requests sent
    // before the call belong to the old channels.
    void makeChannels(PrintPaginate paginate) {
        bridge.reset();
        jobs = std::make_shared<PrintJobQueue>(std::move(paginate), [this]() -> std::unique_ptr<PrintSheetRenderer> {
            ++renderersMade;
            auto made = std::make_unique<test::FakeSheetRenderer>();
            // Goes through the fixture's member at each render instead of copying it, so a test
            // can set its hook after the channels are made.
            made->duringRender = [this] {
                if (duringRender) duringRender();
            };
            // Borrowed: the renderer itself is handed over to the job queue, and this pointer is
            // good only while the queue keeps it.
            renderer = made.get();
            return made;
        });
        channels = std::make_shared<PrintChannels>(jobs, dialogs, queue, printFolder);
        bridge = test::printChannelBridge(channels, queue, folders.dir().file("print.sqlite3"));
    }
    // Does not run the main queue, so a test can look at what was answered before the queued work
    // starts.
    void send(const std::string& id, const std::string& channel, const json& payload) {
        bridge->receive(test::message(id, channel, payload), view);
    }
    // Runs the queued work, then decodes everything the view has received since the test began,
    // not just the newest replies: after three requests it returns three.
    std::vector<test::DecodedReply> replies() {
        test::drain(*queue);
        return test::decodedReplies(*view);
    }

    // Declared first and so destroyed last: the paths below are made from it, and the bridge and
    // its database are released before the folder goes.
    test::PrivateFolders folders;
    std::filesystem::path printFolder = folders.dir().path() / "tmp";
    std::shared_ptr<test::ManualMainQueue> queue = std::make_shared<test::ManualMainQueue>();
    std::shared_ptr<test::FakeWebView> view = std::make_shared<test::FakeWebView>();
    std::shared_ptr<test::FakeDialogs> dialogs = std::make_shared<test::FakeDialogs>();
    std::shared_ptr<PrintJobQueue> jobs;
    std::shared_ptr<PrintChannels> channels;
    std::shared_ptr<ReactNativeBridge> bridge;
    test::FakeSheetRenderer* renderer = nullptr;
    int renderersMade = 0;
    std::function<void()> duringRender;
};

TEST_F(PrintChannelBridge, PrintRepliesTrueWhenTheEngineFailsAndShowsTheAlert) {
    // Stands in for an engine that cannot run: each job fails while it is being paginated.
    makeChannels([](const std::string&) -> std::vector<EnginePrintPage> {
        throw CoreEngineError(CoreEngineErrorCode::engineUnavailable, "引擎不可用");
    });
    send("p1", "print", threeItems());
    // The queue has not been run since the request was sent, so this one script can only be the
    // early reply.
    ASSERT_EQ(view->scripts().size(), 1u) << "the reply comes before any work";
    const auto answered = replies();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].id, "p1");
    // True says that the request was taken, not that anything was printed; the failure reaches the
    // user through the alert alone.
    EXPECT_EQ(answered[0].result, true);
    EXPECT_FALSE(answered[0].error.has_value());
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_EQ(dialogs->alerts[0].first, "打印失败");
    EXPECT_NE(dialogs->alerts[0].second.find("引擎不可用"), std::string::npos) << dialogs->alerts[0].second;
    EXPECT_TRUE(dialogs->prints.empty());
}

TEST_F(PrintChannelBridge, PreviewOfThreeItemsAnswersPagesOfTwiceTheSheetWidth) {
    send("v1", "print_preview", threeItems());
    const auto answered = replies();
    ASSERT_EQ(answered.size(), 1u);
    ASSERT_FALSE(answered[0].error.has_value()) << *answered[0].error;
    const json& preview = answered[0].result;
    EXPECT_DOUBLE_EQ(preview["width"].get<double>(), 595.5);
    EXPECT_DOUBLE_EQ(preview["height"].get<double>(), 842.25);
    ASSERT_GE(preview["pages"].size(), 1u);
    EXPECT_EQ(pngSize(preview["pages"][0].get<std::string>()).first, 1191);
    ASSERT_NE(renderer, nullptr);
    ASSERT_FALSE(renderer->sheets.empty());
    // One item's title and the request's own title both have to arrive on the sheet, which shows
    // that the real engine's page and the title were put together.
    EXPECT_NE(renderer->sheets[0].find("任务 1"), std::string::npos);
    EXPECT_NE(renderer->sheets[0].find("三月"), std::string::npos);
}

TEST_F(PrintChannelBridge, PreviewFailureIsTheReplysError) {
    // An engine that succeeds but returns no page. Unlike print, a preview has its caller waiting
    // for the result, so the error goes into the reply and no alert is shown.
    makeChannels([](const std::string&) -> std::vector<EnginePrintPage> { return {}; });
    send("v2", "print_preview", threeItems());
    const auto answered = replies();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_TRUE(answered[0].result.is_null());
    EXPECT_EQ(answered[0].error, std::optional<std::string>("emptyOutput")) << "no page: the composer's own error";
    EXPECT_TRUE(dialogs->alerts.empty());
}

TEST_F(PrintChannelBridge, JobsAskedWhileOneRendersWaitForItAndEachGetsItsReply) {
    // The first job's render runs the main queue, as the view's wait does,
    // and two more requests arrive and start meanwhile.
    int renders = 0;
    // The counter lets only the first render send more requests; otherwise each later job would
    // add two of its own. Pumping inside the render gives both a chance to start too early, which
    // is what `overlapped` would catch.
    duringRender = [&] {
        if (renders++ == 0) {
            send("second", "print_preview", threeItems());
            send("third", "export-pdf", threeItems());
            queue->pump();
        }
    };
    send("first", "print_preview", threeItems());
    const auto answered = replies();
    ASSERT_NE(renderer, nullptr);
    EXPECT_FALSE(renderer->overlapped) << "two jobs used the one view at once";
    std::vector<std::string> ids;
    for (const auto& reply : answered) {
        ids.push_back(reply.id);
        EXPECT_FALSE(reply.error.has_value()) << reply.id << ": " << reply.error.value_or("");
        if (reply.id != "third") {
            EXPECT_EQ(reply.result["pages"].size(), 1u);
        }
    }
    // The export is answered as soon as it arrives, still inside the first render, so "third"
    // leads. The previews are answered when their pages are done, in the order they were asked
    // for.
    EXPECT_EQ(ids, (std::vector<std::string>{"third", "first", "second"}));
    ASSERT_EQ(dialogs->panels.size(), 1u) << "the export ran after the previews";
    // One sheet for each of the three jobs, all drawn by the same renderer.
    EXPECT_EQ(renderer->sheets.size(), 3u);
    EXPECT_EQ(renderersMade, 1);
}

TEST_F(PrintChannelBridge, PrintShowsThePanelFromAPrivateFileThatIsGoneAfterwards) {
    send("p2", "print", with(threeItems(), {{"title", "周报"}, {"orientation", "Landscape"}}));
    replies();
    ASSERT_EQ(dialogs->prints.size(), 1u);
    EXPECT_EQ(dialogs->prints[0].title, "周报");
    EXPECT_GE(dialogs->prints[0].pages, 1);
    // The file is there while the panel is shown, and the folder is empty once the job is over.
    ASSERT_EQ(dialogs->prints[0].filesMeanwhile.size(), 1u);
    EXPECT_TRUE(dialogs->prints[0].filesMeanwhile[0].filename().string().starts_with("corvelane-print-"));
    EXPECT_TRUE(std::filesystem::is_empty(printFolder));
    EXPECT_TRUE(dialogs->alerts.empty());

    // Now the dialogs cannot start a print. The job has its own alert text for this, and its file
    // must be removed on this way out too.
    dialogs->printOperationAvailable = false;
    send("p3", "print", threeItems());
    replies();
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_EQ(dialogs->alerts[0], std::make_pair(std::string("打印失败"), std::string("无法创建打印操作，请重试")));
    EXPECT_TRUE(std::filesystem::is_empty(printFolder));
}

TEST_F(PrintChannelBridge, ExportSavesThePDFWhereThePanelSays) {
    const auto target = folders.dir().path() / "out.pdf";
    dialogs->answer = target;
    send("e1", "export-pdf", with(threeItems(), {{"title", "Q3/Plan: review "}, {"orientation", "Landscape"}}));
    const auto answered = replies();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].result, true);
    ASSERT_EQ(dialogs->panels.size(), 1u);
    EXPECT_EQ(dialogs->panels[0].kind, SaveFileKind::pdf);
    EXPECT_EQ(dialogs->panels[0].suggestedName, "Q3_Plan_ review.pdf");
    const auto pages = platform::readPdfPages(fileBytes(target));
    ASSERT_TRUE(pages.has_value());
    ASSERT_GE(pages->size(), 1u);
    // The orientation is compared with case, so the capital L leaves the sheet upright, 595.5
    // points wide and not 842.25.
    EXPECT_NEAR((*pages)[0].width, 595.5, 0.01) << "\"Landscape\" is not \"landscape\"";

    // Without this the file of the first export would still be there and the check after the
    // cancelled panel could not tell.
    std::filesystem::remove(target);
    dialogs->answer = std::nullopt;
    send("e2", "export-pdf", threeItems());
    replies();
    EXPECT_EQ(dialogs->panels.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(dialogs->alerts.empty()) << "a cancelled panel is no failure";

    // The panel answers a path in a folder that does not exist, so the PDF is made but cannot be
    // written.
    dialogs->answer = folders.dir().path() / "missing" / "x.pdf";
    send("e3", "export-pdf", threeItems());
    replies();
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_EQ(dialogs->alerts[0].first, "打印失败");
    EXPECT_EQ(dialogs->panels.back().suggestedName, "三月.pdf");
}

// Three requests in turn: a text that is saved, an empty request whose panel is cancelled, and a
// path that cannot be written. All three are answered true.
TEST_F(PrintChannelBridge, SaveFileWritesTheTextOrShowsTheExportAlert) {
    const auto target = folders.dir().path() / "notes.md";
    dialogs->answer = target;
    send("s1", "saveFile", {{"content", "# 标题\n正文"}, {"fileName", "notes"}});
    auto answered = replies();
    dialogs->answer = std::nullopt;
    send("s2", "saveFile", json::object());
    replies();
    dialogs->answer = folders.dir().path() / "missing" / "x.md";
    send("s3", "saveFile", {{"content", "x"}, {"fileName", "notes.MD"}});
    answered = replies();
    ASSERT_EQ(answered.size(), 3u);
    for (const auto& reply : answered) EXPECT_EQ(reply.result, true);
    EXPECT_EQ(fileBytes(target), "# 标题\n正文");
    ASSERT_EQ(dialogs->panels.size(), 3u);
    EXPECT_EQ(dialogs->panels[0].kind, SaveFileKind::markdown);
    EXPECT_EQ(dialogs->panels[0].suggestedName, "notes.md");
    EXPECT_EQ(dialogs->panels[1].suggestedName, "Corvelane.md");
    EXPECT_EQ(dialogs->panels[2].suggestedName, "notes.MD.md");
    // The single alert comes from the last request; cancelling the second one's panel raised none.
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_EQ(dialogs->alerts[0].first, "导出失败");
}

}  // namespace
}  // namespace corvelane
