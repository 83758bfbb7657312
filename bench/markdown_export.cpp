// Measures the markdown export over a workspace of 20,000 notes, 20,000
// tasks and 2,000 customers in a file database:
//
// 1. The whole-workspace export channel ("write_database_markdown_export_to_
//    directory") through the dispatcher, five runs: its parts apart
//    (read_ms=, build_ms=, write_ms= of the store reads, the document build
//    and the file write) and total_ms=<median of the channel> (target under
//    1,000).
// 2. 20,000 per-note files (notes/<n>/<id>.md over 100 folders) through the
//    markdown file writer, against the same bytes to the same paths written
//    with fopen, fwrite and fclose into another folder (its folders made once
//    per run), alternating, three runs each. Both folders are compared byte
//    for byte after every pair; any difference fails the program. Last line:
//    ratio=<writer/stdio> of the medians over all files (target at most 2).
#include "BenchEngine.h"
#include "BenchFolder.h"
#include "BenchStats.h"
#include "app/bridge/DatabaseChannelTable.h"
#include "app/bridge/MarkdownExportPreview.h"
#include "app/bridge/MarkdownFiles.h"
#include "core/base/Clock.h"
#include "core/base/TimeText.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"
#include "platform/BundleInfo.h"
#include "platform/UserDefaults.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace corvelane;
namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// One seeded workspace serves both measurements. main fills a file store from importRows and reads
// it back into `counted`, which first proves the seeding and later supplies the titles and bodies
// for the per-note files. The first loop times the export in parts and then through the
// dispatcher; the second has writeMarkdownFiles and writeWithStdio write the same `files` list,
// and treeOf reads both results back for comparison. Timings collect in vectors and are reported
// as medians, and a failed check ends the program with 1 before any ratio is printed.
constexpr int kNotes = 20000;
constexpr int kCustomers = 2000;
constexpr int kFolders = 100;

// Builds the import object main commits. The rows name no workspace, since main passes that beside
// them, and ids stay unique because each kind has its own prefix before the running number. Every
// pair in the braces starts with a string, which is why nlohmann makes objects of them and not
// arrays.
Json importRows() {
    Json tasks = Json::array();
    Json notes = Json::array();
    Json customers = Json::array();
    for (int i = 0; i < kNotes; ++i) {
        const std::string n = std::to_string(i);
        // The body holds a checklist line, yet main expects exactly kNotes tasks afterwards. If
        // the import also derived tasks from note bodies, that check would stop the run.
        notes.push_back({{"id", "nte_bench" + n},
                         {"title", "Meeting notes " + n},
                         {"body_markdown", "# Meeting " + n + "\n\nDiscussed the quarterly plan with the team.\n\n"
                                           "- [ ] Send the summary to everyone\n- follow up on budget · next week\n"},
                         {"source", "local"},
                         {"created_at", "2026-01-01T08:00:00Z"},
                         {"updated_at", "2026-01-02T08:00:00Z"},
                         {"revision", 1}});
        // Every third task is completed: 0, 3, 6 and so on up to 19998, which gives 6,667
        // completed and 13,333 open. The count check in main needs both kinds to come back from
        // the export read.
        tasks.push_back({{"id", "tsk_bench" + n},
                         {"title", "Send the summary " + n},
                         {"status", i % 3 == 0 ? "completed" : "open"},
                         {"source", "local"},
                         {"created_at", "2026-01-01T08:00:00Z"},
                         {"updated_at", "2026-01-02T08:00:00Z"},
                         {"due_at", "2026-02-01T09:00:00Z"},
                         {"description", "From the meeting of day " + n},
                         {"revision", 1}});
    }
    for (int i = 0; i < kCustomers; ++i) {
        const std::string n = std::to_string(i);
        customers.push_back({{"id", "cus_bench" + n},
                             {"display_name", "Customer " + n},
                             {"company", "Company " + n},
                             {"email", "c" + n + "@example.com"},
                             {"source", "local"},
                             {"created_at", "2026-01-01T08:00:00Z"},
                             {"updated_at", "2026-01-02T08:00:00Z"},
                             {"revision", 1}});
    }
    return {{"tasks", tasks}, {"notes", notes}, {"customers", customers}};
}

// Maps each regular file's path, relative to `root`, to its bytes. Relative keys let trees under
// different roots compare equal, and the sorted map makes the order in which the directory is
// walked irrelevant. Folders get no entry, so an empty one goes unnoticed.
std::map<std::string, std::string> treeOf(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Stream buffer iterators take the bytes as they are, whitespace included; the
        // default-constructed second one marks the end of the file.
        tree[fs::relative(entry.path(), root).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return tree;
}

// The baseline for the writer. `folders` must hold the parent of each path in `files`, because
// fopen creates no folders, and `root` must be new on every call.
bool writeWithStdio(const fs::path& root, const Json& files, const std::set<std::string>& folders) {
    for (const auto& folder : folders) {
        // create_directories returns false when the folder already exists, so reusing a root from
        // an earlier run counts as a failure here.
        if (!fs::create_directories(root / folder)) return false;
    }
    for (const auto& entry : files) {
        // The path has to be relative: joining an absolute one with `/` would discard `root`.
        // get_ref borrows the string from the JSON without copying it.
        const std::string path = (root / entry["path"].get_ref<const std::string&>()).string();
        const std::string& content = entry["content"].get_ref<const std::string&>();
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return false;
        const bool whole = std::fwrite(content.data(), 1, content.size(), file) == content.size();
        // fclose stands first in the condition so the file is closed even after a short write. Its
        // result counts too, as buffered bytes may reach the system only at that point.
        if (std::fclose(file) != 0 || !whole) return false;
    }
    return true;
}

}  // namespace

int main() {
    const auto scratch = bench::scratchFolder("markdown-export");
    if (!scratch) return 1;
    // Everything the run creates goes below this folder, so one remove_all at the end clears it.
    // The XDG variables point into it before the store and the defaults are opened.
    const fs::path folder = *scratch;
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    const std::string workspace = "wsp_bench";

    auto store = std::make_shared<SQLiteTaskStore>((folder / "bench.sqlite3").string());
    const auto clock = std::make_shared<SystemClock>();
    WriteGateway gateway(store, clock, standardNoteWriteHooks(*bench::benchEngine()));
    auto seedStart = Clock::now();
    store->commitReactImportRows(importRows(), workspace, std::make_shared<SystemClock>());
    // The same read that is timed below. It happens before the printf, so seed_s covers the import
    // and this first read.
    const auto counted = readMarkdownExportRecords(*store, workspace);
    std::printf("notes=%zu tasks=%zu customers=%zu seed_s=%.1f\n", counted.notes.size(), counted.tasks.size(),
                counted.customers.size(), bench::secondsSince(seedStart));
    // A partly filled workspace would give figures that look better than they are, so nothing is
    // timed until all three counts match.
    if (counted.notes.size() != kNotes || counted.tasks.size() != kNotes || counted.customers.size() != kCustomers) {
        std::fprintf(stderr, "the workspace was not seeded whole\n");
        return 1;
    }

    UserDefaults defaults = UserDefaults::standard(BundleInfo::main().identifierOrRelease(), unixSecondsOf(clock));
    // Built once outside the loop, which keeps its cost out of total_ms.
    BridgeStoreContext context{*store, gateway, workspace, defaults, BundleInfo::main(), *bench::benchEngine()};

    std::vector<double> reads, builds, writes, totals;
    std::size_t documentBytes = 0;
    // Each run does the parts first and the whole channel second. `start` is taken anew before
    // each step, so preparing a request or storing a figure falls between the measurements.
    for (int run = 0; run < 5; ++run) {
        auto start = Clock::now();
        const auto records = readMarkdownExportRecords(*store, workspace);
        reads.push_back(bench::millisecondsSince(start));
        start = Clock::now();
        Json request = markdownExportPreview(records, currentUTCTimeText());
        builds.push_back(bench::millisecondsSince(start));
        // Adding the target turns the preview into the request for writeMarkdownFiles. The run
        // number gives every run its own folder, so none writes over files of an earlier one.
        request["target_dir"] = (folder / ("parts" + std::to_string(run))).string();
        start = Clock::now();
        writeMarkdownFiles(request);
        writes.push_back(bench::millisecondsSince(start));

        const Json payload = {{"input", {{"target_dir", (folder / ("channel" + std::to_string(run))).string()}}}};
        start = Clock::now();
        const Json reply = handleDatabaseChannel(context, "write_database_markdown_export_to_directory", payload);
        totals.push_back(bench::millisecondsSince(start));
        documentBytes = reply["bytes"].get<std::size_t>();
    }
    std::printf("document_bytes=%zu\n", documentBytes);
    // The four medians are chosen independently, possibly from different runs, so the three parts
    // need not add up to total_ms.
    std::printf("read_ms=%.1f\n", bench::median(reads));
    std::printf("build_ms=%.1f\n", bench::median(builds));
    std::printf("write_ms=%.1f\n", bench::median(writes));
    std::printf("total_ms=%.1f (target under 1000)\n", bench::median(totals));

    Json files = Json::array();
    std::set<std::string> folders;
    std::size_t fileBytes = 0;
    for (std::size_t i = 0; i < counted.notes.size(); ++i) {
        const auto& note = counted.notes[i];
        // Spreads the notes evenly: note 0 goes to notes/0 and note 137 to notes/37, which makes
        // 200 files in each of the 100 folders.
        const std::string parent = "notes/" + std::to_string(i % kFolders);
        folders.insert(parent);
        std::string content = "# " + note.title + "\n\n" + note.bodyMarkdown;
        // The size has to be taken before the next statement moves `content` into the list.
        fileBytes += content.size();
        files.push_back({{"path", parent + "/" + note.id + ".md"}, {"content", std::move(content)}});
    }
    std::vector<double> writerTimes, stdioTimes;
    for (int run = 0; run < 3; ++run) {
        const fs::path writerRoot = folder / ("writer" + std::to_string(run));
        const fs::path stdioRoot = folder / ("stdio" + std::to_string(run));
        auto start = Clock::now();
        const Json reply = writeMarkdownFiles({{"target_dir", writerRoot.string()}, {"files", files}});
        writerTimes.push_back(bench::millisecondsSince(start));
        start = Clock::now();
        const bool written = writeWithStdio(stdioRoot, files, folders);
        stdioTimes.push_back(bench::millisecondsSince(start));
        // Both sides are checked after the clocks have stopped. The writer's own byte count must
        // equal the sum gathered while building `files`.
        if (!written || reply["bytes"].get<std::size_t>() != fileBytes) {
            std::fprintf(stderr, "a write failed or fell short\n");
            return 1;
        }
        const auto writerTree = treeOf(writerRoot);
        // Comparing the trees alone would accept two folders lacking the same file; the count
        // against `files` rules that out.
        if (writerTree.size() != files.size() || writerTree != treeOf(stdioRoot)) {
            std::fprintf(stderr, "the writer's folder differs from the stdio folder\n");
            return 1;
        }
    }
    const double writer = bench::median(writerTimes);
    const double stdio = bench::median(stdioTimes);
    // "identical" can be printed without a condition, because any difference has already returned
    // from the loop.
    std::printf("files=%zu bytes=%zu compared=identical\n", files.size(), fileBytes);
    std::printf("writer_ms=%.1f\n", writer);
    std::printf("stdio_ms=%.1f\n", stdio);
    fs::remove_all(folder);
    // Below 1 the writer is faster than stdio; 900 ms against 600 ms would print 1.50.
    std::printf("ratio=%.2f (target at most 2)\n", writer / stdio);
    return 0;
}
