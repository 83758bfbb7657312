// Measures saving a long note against parsing it alone.
//
// "save": updateNote through the write gateway on a file database, for a note
// of N checklist lines (default 2000; every tenth carries a tag, every fifth
// is nested under the line above) in which one line's checkbox changes per
// save: the engine parse plus the task, event and tag derivations and the
// note's own rows, in one transaction. "parse": the engine's parse of the same
// body, alone, in the same run, interleaved with the saves. Medians over R
// rounds; the last line is ratio=<save/parse>.
#include "BenchEngine.h"
#include "BenchStats.h"
#include "core/store/StoreConnection.h"
#include "core/engine/CoreEngine.h"
#include "core/services/NoteBodyParsing.h"
#include "core/services/TaskSourceCatalog.h"
#include "core/base/Clock.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"
#include "core/services/StandardNoteWriteHooks.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace corvelane;
namespace fs = std::filesystem;

namespace {

using bench::median;
using bench::millisecondsSince;

// The checklist lines are the state that drives the run: each round toggle changes one of them,
// joined rebuilds the body, and that one body goes first to the engine alone and then to
// updateNote. The note record moves along as well, since each save returns the record whose
// revision the next save passes in. parse settles the options or exits before anything is created,
// and main removes only a folder it named itself.
struct Options {
    long lines = 2000;
    long rounds = 20;
    std::string directory;
    bool keep = false;
};

void usage() {
    std::printf(
        "usage: note_save [--lines N] [--rounds R] [--dir FOLDER] [--keep]\n"
        "  Creates a note of N checklist lines (default 2000), then R times (default\n"
        "  20) changes one line's checkbox and saves the note through the write\n"
        "  gateway (engine parse and derivations), and parses the same body through\n"
        "  the engine alone. Prints both medians; the last line is\n"
        "  ratio=<save/parse>. --dir picks the folder for the database (default: a\n"
        "  new one under the system's temporary folder), --keep leaves it.\n");
}

// Returns only for usable options: --help exits with 0, anything unknown or out of range with 2. A
// value option standing last, without its value, fails the `i + 1 < argc` test and ends up in the
// unknown branch.
Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            std::exit(0);
        } else if (arg == "--lines" && i + 1 < argc) {
            // Text that is no number becomes 0 in strtol, which the range check below rejects.
            options.lines = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--rounds" && i + 1 < argc) {
            options.rounds = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--dir" && i + 1 < argc) {
            options.directory = argv[++i];
        } else if (arg == "--keep") {
            options.keep = true;
        } else {
            usage();
            std::exit(2);
        }
    }
    // main divides by the line count to pick a line, and takes medians that need at least one
    // round.
    if (options.lines < 1 || options.rounds < 1) {
        std::fprintf(stderr, "--lines and --rounds must be at least 1\n");
        std::exit(2);
    }
    return options;
}

std::vector<std::string> checklist(long count) {
    std::vector<std::string> lines;
    for (long i = 0; i < count; ++i) {
        std::string line = (i % 5 == 4 ? "  - [ ] " : "- [ ] ");
        line += "Task " + std::to_string(i) + " 任务";
        if (i % 10 == 0) line += " #area" + std::to_string(i % 7);
        lines.push_back(std::move(line));
    }
    return lines;
}

// The heading is no checklist item, so the engine should find exactly as many task lines as
// `lines` has entries.
std::string joined(const std::vector<std::string>& lines) {
    std::string body = "# Long list\n";
    for (const auto& line : lines) body += line + "\n";
    return body;
}

// Flips the character after the first '['. In "- [ ] Task 1" the bracket is at 2, so position 3
// turns to 'x'; in a nested line it is position 5. The line must contain a bracket, and its length
// stays the same.
void toggle(std::string& line) {
    std::size_t mark = line.find('[') + 1;
    line[mark] = line[mark] == ' ' ? 'x' : ' ';
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    // The process id keeps runs at the same time from sharing a default folder. A folder from
    // --dir is used as it is, along with any database already in it.
    fs::path folder = options.directory.empty()
                          ? fs::temp_directory_path() / ("corvelane-note-save-" + std::to_string(::getpid()))
                          : fs::path(options.directory);
    fs::create_directories(folder);
    int status = 0;
    try {
        auto store = std::make_shared<SQLiteTaskStore>((folder / "note_save.sqlite").string());
        auto clock = std::make_shared<SystemClock>();
        WriteGateway gateway(store, clock, standardNoteWriteHooks(*bench::benchEngine()));
        CoreEngine& engine = *bench::benchEngine();
        // Fixed once, so every parse gets the same date even if the run passes midnight.
        const std::string today = localDateKey(std::time(nullptr));

        std::vector<std::string> lines = checklist(options.lines);
        NoteRecord note = gateway.createNote("Long list", joined(lines), "bench", true, true);
        // One warm-up round of each, so neither side pays first-use costs.
        engine.parseNoteBody(note.bodyMarkdown, today);
        note = gateway.updateNote(note.id, note.workspaceId, note.title, note.bodyMarkdown, note.revision, true, true,
                                  {}, TaskSourceCatalog::locallyArchivableSources());

        std::vector<double> saves, parses;
        for (long round = 0; round < options.rounds; ++round) {
            toggle(lines[static_cast<std::size_t>((round * 37) % options.lines)]);
            const std::string body = joined(lines);

            auto start = std::chrono::steady_clock::now();
            EngineNoteBody parsed = engine.parseNoteBody(body, today);
            parses.push_back(millisecondsSince(start));
            // If the engine saw fewer or more tasks than were written, the two timings would not
            // describe the intended note, so the run stops.
            if (parsed.taskLines.size() != static_cast<std::size_t>(options.lines)) {
                std::fprintf(stderr, "the engine read %zu lines, not %ld\n", parsed.taskLines.size(), options.lines);
                return 1;
            }

            start = std::chrono::steady_clock::now();
            // Keeping the returned record is essential, because the next round passes its
            // revision.
            note = gateway.updateNote(note.id, note.workspaceId, note.title, body, note.revision, true, true, {},
                                      TaskSourceCatalog::locallyArchivableSources());
            saves.push_back(millisecondsSince(start));
        }

        const double save = median(saves);
        const double parseOnly = median(parses);
        std::printf("note of %ld checklist lines, one line changed per save, %ld rounds\n", options.lines,
                    options.rounds);
        std::printf("save  (updateNote: parse + derivations + rows): median %.2f ms\n", save);
        std::printf("parse (engine parseNoteBody alone):             median %.2f ms\n", parseOnly);
        // Counts the whole table without a filter, so with a reused --dir folder the tasks of
        // earlier runs are included.
        std::printf("tasks in store: %lld\n",
                    static_cast<long long>(StoreConnection::of(*store).int64("select count(*) from tasks;")));
        // A save contains a parse of the same body, so the part above 1 stands for the derivations
        // and rows: 30 ms against 20 ms prints 1.500.
        std::printf("ratio=%.3f\n", save / parseOnly);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "note_save failed: %s\n", error.what());
        status = 1;
    }
    // A folder named with --dir is kept even without --keep, since it may hold other files.
    if (!options.keep && options.directory.empty()) fs::remove_all(folder);
    return status;
}
