// Measures the core engine: parseNoteBody of one large generated note and
// many small parseTaskDraft calls, through CoreEngine (script text, queue hop,
// JSON both ways, typed decoding) and, in the same run, the same bundled
// script under node doing the same JSON-in, JSON-out work. The last line is
// ratio=<ours/node> for the large note.
#include "BenchEngine.h"
#include "BenchStats.h"
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/engine/CoreEngine.h"
#include "core/engine/CoreResourceBundle.h"

namespace {

using corvelane::bench::median;
using corvelane::bench::millisecondsSince;

using Clock = std::chrono::steady_clock;

// readOptions changes these defaults and returns them only when the three counts are at least 1.
// usage() repeats the default values as plain text, so a new default has to be written in both
// places.
struct Options {
    int lines = 5000;
    int smallCalls = 10000;
    int largeRuns = 15;
    std::string node = "node";
};

void usage() {
    std::cout << "usage: engine [--lines N] [--calls N] [--runs N] [--node PATH]\n"
                 "  --lines N  lines of the generated large note (default 5000)\n"
                 "  --calls N  small parseTaskDraft calls (default 10000)\n"
                 "  --runs N   timed parses of the large note; the median counts (default 15)\n"
                 "  --node P   node executable for the comparison run (default node)\n"
                 "Prints medians through CoreEngine and under node, then ratio=<ours/node> for the large note.\n";
}

// Arguments come in pairs of name and value, so each turn of the loop uses up two. An empty result
// makes main print the usage text and return 2, while --help ends the process here with 0.
std::optional<Options> readOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            std::exit(0);
        }
        // A name in last place has no value to read, so `--runs` alone is rejected before its name
        // is even compared.
        if (i + 1 >= argc) return std::nullopt;
        const std::string value = argv[++i];
        if (arg == "--lines") options.lines = std::atoi(value.c_str());
        else if (arg == "--calls") options.smallCalls = std::atoi(value.c_str());
        else if (arg == "--runs") options.largeRuns = std::atoi(value.c_str());
        else if (arg == "--node") options.node = value;
        else return std::nullopt;
    }
    // atoi gives 0 for text that isn't a number, so `--lines abc` ends here too. The lower bound
    // also keeps the sample vectors non-empty, which percentile depends on: size() - 1 of an empty
    // vector would wrap around.
    if (options.lines < 1 || options.smallCalls < 1 || options.largeRuns < 1) return std::nullopt;
    return options;
}

// A note that exercises every reader: headings and prose with tags, nested
// task lines with fields, timed and all-day events, fenced code.
std::string generateNote(int lineCount) {
    // Six words rotate against ten kinds of line, so the same word meets the same kind again only
    // after 30 values of i.
    static const std::array<const char*, 6> words = {"report", "会议", "budget", "设计评审", "launch", "follow-up"};
    std::ostringstream note;
    int written = 0;
    // The loop counts lines written, not turns, because the fenced block adds three lines at once.
    // The note can therefore run over by up to two lines: with lineCount 9, the turn for i=8
    // starts at 8 lines and ends at 11.
    for (int i = 0; written < lineCount; ++i) {
        const char* word = words[i % words.size()];
        // The day stays within 1 to 28, so it exists in every month that i % 12 picks. For i=30
        // the day is 3 and the month 7, giving 2025-07-03.
        const int day = 1 + i % 28;
        char date[16];
        std::snprintf(date, sizeof date, "2025-%02d-%02d", 1 + i % 12, day);
        switch (i % 10) {
            case 0: note << "## Section " << i << " #area" << i % 7 << "\n"; break;
            case 1: note << "Notes about the " << word << " with #team and a link http://x/#frag.\n"; break;
            case 2: note << "- [ ] Prepare " << word << " #work 📅 " << date << "\n"; break;
            case 3: note << "  - [x] Draft " << word << " ⏳ " << date << " 09:30\n"; break;
            case 4: note << "    - [ ] Review `code #not` " << word << " 🔁 every week\n"; break;
            case 5: note << "- " << date << " 10:00-11:30 Sync on " << word << " #meeting ⏰ 15 @work\n"; break;
            case 6: note << "- " << date << ".." << date << " Offsite " << word << "\n"; break;
            case 7: note << "- 明天 开会 " << word << " #周会\n"; break;
            // The fence holds three lines: two are counted here and the third by the increment
            // after the switch.
            case 8: note << "```\n- [ ] not a task #hidden\n```\n"; written += 2; break;
            default: note << "\n"; break;
        }
        ++written;
    }
    return note.str();
}

// Built once and shared by both sides: measureNode passes the same list to the harness as JSON.
// That JSON sits between single quotes in a shell command, so a text added here must not contain
// an apostrophe.
const std::vector<std::string>& smallTexts() {
    static const std::vector<std::string> texts = {
        "明天下午3点 开会 #工作", "call mom tomorrow 3pm #family", "下周五 交房租 10:00", "Buy milk",
        "周一 例会 #team", "next fri deploy 15:00 #release", "后天 上午9点半 体检", "review PR #work",
    };
    return texts;
}

// Takes its own copy because it sorts. The result is the sample at index p * n, rounded down and
// capped at the last one: 10,000 samples with p=0.99 give index 9900, and a single sample gives
// index 0. The vector must not be empty.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

// The large note is measured in milliseconds and the small calls in microseconds. The harness
// reports no 99th percentile, so smallP99Us stays 0 for node and main doesn't print it there.
struct Figures {
    double largeMedianMs = 0;
    double smallMedianUs = 0;
    double smallP99Us = 0;
};

// taskLines is overwritten by every parse of the large note and ends up as the count from the last
// one, which main prints. A CoreEngineError thrown in here is caught by main.
Figures measureOurs(const Options& options, const std::string& note, std::size_t& taskLines) {
    corvelane::CoreEngine& engine = *corvelane::bench::benchEngine();
    // Three untimed parses come first so that start-up costs stay out of the samples. The harness
    // does the same, and both sides also make 500 untimed small calls.
    for (int i = 0; i < 3; ++i) taskLines = engine.parseNoteBody(note, "2025-06-15").taskLines.size();
    std::vector<double> large;
    for (int i = 0; i < options.largeRuns; ++i) {
        const auto start = Clock::now();
        taskLines = engine.parseNoteBody(note, "2025-06-15").taskLines.size();
        // The elapsed time is worked out before push_back runs, so growth of the vector is not
        // part of the sample.
        large.push_back(millisecondsSince(start));
    }
    const auto& texts = smallTexts();
    for (int i = 0; i < 500; ++i) engine.parseTaskDraft(texts[i % texts.size()], "2025-06-15");
    std::vector<double> small;
    small.reserve(options.smallCalls);
    for (int i = 0; i < options.smallCalls; ++i) {
        const auto start = Clock::now();
        engine.parseTaskDraft(texts[i % texts.size()], "2025-06-15");
        // Milliseconds become microseconds here: 0.042 ms is stored as 42.
        small.push_back(millisecondsSince(start) * 1000.0);
    }
    return {median(large), median(small), percentile(small, 0.99)};
}

// The node side does what the bridge asks of the script: parse the request
// text, run the function, stringify the envelope.
constexpr const char* kNodeHarness = R"JS(
const fs = require("fs");
const vm = require("vm");
const [scriptPath, notePath, runs, calls, textsJSON] = process.argv.slice(2);
vm.runInThisContext(fs.readFileSync(scriptPath, "utf8"));
const engine = globalThis.CorvelaneCoreEngine;
const request = JSON.stringify({ markdown: fs.readFileSync(notePath, "utf8"), today: "2025-06-15" });
const texts = JSON.parse(textsJSON);
const now = () => Number(process.hrtime.bigint()) / 1e6;
const median = (v) => v.sort((a, b) => a - b)[Math.floor(v.length / 2)];
for (let i = 0; i < 3; i++) JSON.parse(JSON.stringify(engine.parseNoteBody(JSON.parse(request))));
const large = [];
for (let i = 0; i < Number(runs); i++) {
  const start = now();
  JSON.parse(JSON.stringify(engine.parseNoteBody(JSON.parse(request))));
  large.push(now() - start);
}
for (let i = 0; i < 500; i++) JSON.stringify(engine.parseTaskDraft(texts[i % texts.length], "2025-06-15"));
const small = [];
for (let i = 0; i < Number(calls); i++) {
  const start = now();
  JSON.parse(JSON.stringify(engine.parseTaskDraft(texts[i % texts.length], "2025-06-15")));
  small.push((now() - start) * 1000);
}
console.log(JSON.stringify({ largeMedianMs: median(large), smallMedianUs: median(small) }));
)JS";

// Runs the harness in a process of its own and reads one JSON object from its output. The result
// is empty when no temporary folder can be made or when the output lacks the two medians.
std::optional<Figures> measureNode(const Options& options, const std::filesystem::path& script, const std::string& note) {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char folderTemplate[] = "/tmp/corvelane-engine-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) return std::nullopt;
    const std::filesystem::path folder = folderTemplate;
    // The stream is a temporary that closes at the end of its statement, so each file is complete
    // before node starts reading it.
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    };
    const auto harness = write("harness.js", kNodeHarness);
    const auto notePath = write("note.md", note);
    const std::string texts = nlohmann::json(smallTexts()).dump();
    // Every argument goes in single quotes; none of them holds one.
    const std::string command = "'" + options.node + "' '" + harness.string() + "' '" + script.string() + "' '" +
                                notePath.string() + "' " + std::to_string(options.largeRuns) + " " +
                                std::to_string(options.smallCalls) + " '" + texts + "'";
    // Only standard output is collected. If the shell can't start node, this stays empty and the
    // parse below throws, which is how a missing node becomes an empty result.
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
        pclose(pipe);
    }
    // The folder goes before the output is parsed, so it is removed whether or not the parse
    // succeeds.
    std::filesystem::remove_all(folder);
    // The one handler covers text that isn't JSON, a missing key and a value of the wrong type,
    // since the library derives all three errors from json::exception.
    try {
        const auto figures = nlohmann::json::parse(output);
        return Figures{figures.at("largeMedianMs").get<double>(), figures.at("smallMedianUs").get<double>(), 0};
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Returns 2 for bad options and 1 when the script is missing or the engine fails. A missed target
// or an unavailable node still returns 0, so a caller has to read the printed lines for those.
int main(int argc, char** argv) {
    const std::optional<Options> options = readOptions(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    const auto& bundle = corvelane::coreResourceBundle();
    // An absent bundle also leaves script empty, so the single check below covers both cases. The
    // path found is later handed to node.
    const auto script = bundle ? corvelane::findEngineScript(*bundle) : std::nullopt;
    if (!script) {
        std::cerr << "core-engine.js not found; build the project first or set " << corvelane::kCoreResourceDirVariable
                  << "\n";
        return 1;
    }
    const std::string note = generateNote(options->lines);
    // The line count printed is the requested one; the note itself may hold up to two more.
    std::printf("engine bench: note of %d lines (%zu bytes), %d timed parses; %d small parseTaskDraft calls\n",
                options->lines, note.size(), options->largeRuns, options->smallCalls);
    std::printf("script: %s\n", script->c_str());

    std::size_t taskLines = 0;
    Figures ours;
    try {
        ours = measureOurs(*options, note, taskLines);
    } catch (const corvelane::CoreEngineError& error) {
        std::cerr << "engine failed: " << error.message() << "\n";
        return 1;
    }
    std::printf("ours: large_note_median_ms=%.2f task_lines=%zu small_call_median_us=%.1f small_call_p99_us=%.1f\n",
                ours.largeMedianMs, taskLines, ours.smallMedianUs, ours.smallP99Us);
    std::printf("target small_call_median_us<50: %s\n", ours.smallMedianUs < 50 ? "met" : "missed");

    // Node starts only after our measurements are finished, so the two don't compete for the
    // processor.
    const std::optional<Figures> node = measureNode(*options, *script, note);
    if (!node) {
        std::printf("node: unavailable (could not run %s)\n", options->node.c_str());
        // The output still ends in a ratio= line, so whoever reads the last line finds the same
        // form.
        std::printf("ratio=nan\n");
        return 0;
    }
    // With 12 ms for ours and 8 ms for node this is 1.50; the target is met up to and including 2.
    const double ratio = ours.largeMedianMs / node->largeMedianMs;
    std::printf("node: large_note_median_ms=%.2f small_call_median_us=%.1f\n", node->largeMedianMs, node->smallMedianUs);
    std::printf("target large note within 2x of node: %s\n", ratio <= 2.0 ? "met" : "missed");
    std::printf("ratio=%.2f\n", ratio);
    return 0;
}
