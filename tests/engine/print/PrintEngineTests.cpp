// The engine's print operation: requests reach the script as sent and the
// reply is read strictly. Uses the bundled script and, for the failure cases,
// small stand-in scripts; no display needed.
#include "support/TestEngine.h"
#include "core/engine/CoreEngine.h"
#include "core/engine/print/PrintRequest.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace corvelane {
namespace {

using nlohmann::json;

// An engine over a bundle holding `script`, with a working smoke test.
std::unique_ptr<CoreEngine> engineWithPrintPages(const test::TempDir& dir, const std::string& printPagesBody) {
    std::filesystem::path bundle = dir.path() / "CorvelaneIOS_CorvelaneIOSCore.bundle";
    std::filesystem::create_directories(bundle);
    // The stream is a temporary that closes at the end of this statement, so the script is
    // completely written before the engine is made from the folder.
    std::ofstream(bundle / "core-engine.js")
        << "var CorvelaneCoreEngine = {"
           " parseNoteBody: function () { return { ok: true, data: { events: [], taskLines: [], inlineTags: [] } }; },"
           " printPages: function (request) { "
        << printPagesBody << " } };";
    return std::make_unique<CoreEngine>(bundle);
}

// The request asks for blank rows, yet the page comes back with its one real entry: blank rows are
// not sent as items.
TEST(PrintEngine, TheBundledScriptPaginatesARequest) {
    json request = json::parse(R"({"title":"清单","items":[{"id":"t1","title":"买菜","date":"2024-03-05","time":"09:30",
        "done":false,"event":false}],"options":{"layout":"list","anchor":"2024-03-05","blank":true,"includeDone":true}})");
    std::vector<EnginePrintPage> pages = test::testEngine()->printPages(printEngineRequestJSON(request));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].kind, "list");
    ASSERT_TRUE(pages[0].items.has_value());
    ASSERT_EQ(pages[0].items->size(), 1u);
    EXPECT_EQ((*pages[0].items)[0].title, "买菜");
    EXPECT_EQ((*pages[0].items)[0].time, "09:30");
}

// The script hands the request back as the page's kind, so the test can read what arrived. U+2028
// may stand unescaped in JSON but ended a line in JavaScript string literals before ES2019, so it
// would show if the text were pasted into script source. The comparison is with the output of
// printEngineRequestJSON, not with the literal, because parsing into json already sorts the keys.
TEST(PrintEngine, TheRequestTextReachesTheScriptUnchanged) {
    // Declared before the engine, the folder is removed after the engine is gone.
    test::TempDir dir;
    auto engine = engineWithPrintPages(dir, "return { ok: true, data: [{ kind: JSON.stringify(request) }] };");
    const std::string text = printEngineRequestJSON(json::parse(R"({"options":{"z":1,"a":"\u2028"},"items":[]})"));
    std::vector<EnginePrintPage> pages = engine->printPages(text);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].kind, text);
}

// No pages is a successful reply and gives an empty vector; it is not reported as an error.
TEST(PrintEngine, AnEmptyListOfPagesIsAnAnswer) {
    test::TempDir dir;
    auto engine = engineWithPrintPages(dir, "return { ok: true, data: [] };");
    EXPECT_TRUE(engine->printPages(R"({"items":[],"options":{}})").empty());
}

// One bad value deep in a reply makes the whole call throw. A decoding failure names the path to
// the value, as in data[0].days[0], while a refusal by the script (ok: false) keeps the script's
// own message without the decoding prefix.
TEST(PrintEngine, RepliesOfTheWrongShapeFailAsAWhole) {
    struct Case {
        const char* body;
        CoreEngineErrorCode code;
        const char* message;
    } cases[] = {
        {"return { ok: true, data: [{ kind: 'week', days: [{ items: [], overflow: 0 }] }] };",
         CoreEngineErrorCode::parseFailed, "engine envelope decode failed: data[0].days[0]: key \"date\" is missing"},
        {"return { ok: true, data: { kind: 'list' } };", CoreEngineErrorCode::parseFailed,
         "engine envelope decode failed: data: expected a list of pages"},
        {"return { ok: false, error: { code: 'invalid_argument', message: 'unknown print layout' } };",
         CoreEngineErrorCode::invalidArgument, "unknown print layout"},
    };
    for (const Case& c : cases) {
        // The answer is fixed in the bundle's script, so each case needs its own folder and
        // engine.
        test::TempDir dir;
        auto engine = engineWithPrintPages(dir, c.body);
        try {
            engine->printPages(R"({"items":[],"options":{}})");
            // Reached only when nothing was thrown. FAIL returns from the test, so the cases after
            // this one do not run.
            FAIL() << c.body;
        } catch (const CoreEngineError& e) {
            EXPECT_EQ(e.code(), c.code) << c.body;
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

}  // namespace
}  // namespace corvelane
