// Measures the calendar and reminders import against its parts' bare costs.
//
// A generated folder of N items (default 10000): event calendars with timed
// events in a TZID zone and all-day events, and reminder lists with due and
// completed reminders. (a) the first import into an empty store: pulling both
// kinds through the folder provider and importing them, as the channel does;
// (b) the same again over the filled store. In the same run, "parse": libical
// parsing the same files alone; "raw": one single-row upsert per row through
// the SQLite C interface, one transaction each, on a second file with the
// same schema and pragmas. Fails unless (a) makes N tasks and (b) changes no
// revision.
//
// Then the write-back: one file of 36,000 events (about 10 MB) is imported,
// and one event's title is written back through the channel's write-back (a
// new folder store per call, as the channel makes; fsync included), 7 times;
// the median is writeback_ms. Beside it, what the file costs libical alone:
// one parse, and one parse and serialisation (the whole-file rewrite a save
// used to be). Fails unless every write-back succeeds and reads back.
//
// Prints writeback_ms=, reimport_ratio=<(b)/parse>, last ratio=<(a)/(parse+raw)>.
#include "BenchFolder.h"
#include "BenchStats.h"
#include "app/sources/calendar/AppleSourceGateway.h"
#include "app/sources/calendar/AppleWriteback.h"
#include "app/sources/calendar/SystemEventKitProvider.h"
#include "platform/calendar/IcsFolderCalendarStore.h"

#include <libical/ical.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvelane;
namespace fs = std::filesystem;
using bench::millisecondsSince;
using bench::secondsSince;

namespace {

constexpr const char* kWorkspace = "ws_bench";
// The bench's fixed import and save time, 2026-01-01T00:00:00Z.
const FixedClock kBenchClock("2026-01-01T00:00:00Z");
// The same moment as kBenchClock, in Unix seconds, for the folder store and the write-back. The
// two must be changed together.
std::int64_t benchNow() { return 1767225600; }
// Even-numbered files hold events and odd ones reminders, so both kinds are present once there is
// more than one file.
constexpr int kFiles = 20;

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Spreads the items over the files with the share rounded up: 10000 items make 20 files of 500,
// while 25 items make 12 files of two and one of one, and the outer loop then stops. The running
// number goes on across files, which keeps every UID unique.
void generate(const fs::path& folder, long count) {
    fs::create_directories(folder);
    const long perFile = (count + kFiles - 1) / kFiles;
    long made = 0;
    for (int file = 0; file < kFiles && made < count; ++file) {
        const bool events = file % 2 == 0;
        std::ostringstream text;
        text << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nX-WR-CALNAME:List " << file << "\r\n";
        // The zone is defined in each event file, as its timed events name it by TZID.
        if (events) text << "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
                            "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
                            "END:STANDARD\r\nEND:VTIMEZONE\r\n";
        for (long i = 0; i < perFile && made < count; ++i, ++made) {
            // Days stay within 1 to 28, so the date exists in every month, and the month moves on
            // after 28 items. Item 30 becomes 20260203.
            const int day = static_cast<int>(1 + i % 28);
            const int month = static_cast<int>(1 + (i / 28) % 12);
            const std::string date = "2026" + twoDigits(month) + twoDigits(day);
            if (events) {
                text << "BEGIN:VEVENT\r\nUID:event-" << made << "\r\nSUMMARY:Event " << made << "\r\n";
                // Every fourth event is an all-day one with a bare date. The others start at nine
                // plus i % 60 minutes: item 61 starts on 20260306 at 09:01.
                if (i % 4 == 0) {
                    text << "DTSTART;VALUE=DATE:" << date << "\r\nDTEND;VALUE=DATE:" << date << "\r\n";
                } else {
                    text << "DTSTART;TZID=Europe/Berlin:" << date << "T09" << twoDigits(static_cast<int>(i % 60))
                         << "00\r\nDURATION:PT45M\r\n";
                }
                text << "END:VEVENT\r\n";
            } else {
                text << "BEGIN:VTODO\r\nUID:todo-" << made << "\r\nSUMMARY:Reminder " << made << "\r\n";
                // Completion and due date use different strides, so the four combinations all
                // occur: item 0 has both, item 1 neither, item 2 only a due date and item 3 only
                // the completion.
                if (i % 3 == 0) text << "STATUS:COMPLETED\r\n";
                if (i % 2 == 0) text << "DUE:" << date << "T170000Z\r\n";
                text << "END:VTODO\r\n";
            }
        }
        text << "END:VCALENDAR\r\n";
        // Binary mode keeps the CRLF line ends as written. The stream is a temporary, so the file
        // is flushed and closed by the end of this statement.
        std::ofstream(folder / ("calendar-" + std::to_string(file) + ".ics"), std::ios::binary) << text.str();
    }
}

double parseOnly(const fs::path& folder) {
    // All files are read into memory before the clock starts, so the figure holds libical's work
    // and no disk access.
    std::vector<std::string> texts;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream stream(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        texts.push_back(text.str());
    }
    const auto start = std::chrono::steady_clock::now();
    for (const auto& text : texts) {
        icalcomponent* root = icalparser_parse_string(text.c_str());
        // The parser returns null when it gets no component out of the text; throwing ends the run
        // instead of timing a parse that did nothing.
        if (!root) throw std::runtime_error("a generated file did not parse");
        // The caller owns the parsed tree. Freeing it here counts towards the time, and keeps only
        // one tree in memory at once.
        icalcomponent_free(root);
    }
    return secondsSince(start);
}

// Runs the whole import once, from reading the folder to the stored rows. Calling it twice with
// the same store gives first the filling and then the re-import; a new provider each time means
// the second call keeps nothing from the first one's provider.
double importOnce(const fs::path& folder, SQLiteTaskStore& store) {
    const auto start = std::chrono::steady_clock::now();
    SystemEventKitProvider provider([&] { return std::make_shared<platform::IcsFolderCalendarStore>(folder, benchNow); });
    AppleSourceGateway::importReminders(provider.reminders(), kWorkspace, store, kBenchClock);
    AppleSourceGateway::importCalendarEvents(provider.calendarEvents(), kWorkspace, store, kBenchClock);
    return secondsSince(start);
}

// Accepts the success codes of each kind of call used here: OK from open, prepare and exec, ROW
// and DONE from a step. Anything else becomes an exception with SQLite's own message, which main
// reports as a failure.
void check(int code, sqlite3* db, const char* what) {
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
    }
}

// The same rows the import wrote, as single-row upserts of the same columns.
double rawUpserts(const fs::path& file, const std::vector<TaskRecord>& rows) {
    { SQLiteTaskStore schema(file.string()); schema.ensureWorkspace(kWorkspace, "2026-01-01T00:00:00Z"); }
    sqlite3* db = nullptr;
    check(sqlite3_open(file.c_str(), &db), db, "open");
    // Foreign keys and the busy timeout belong to a connection and not to the file, so this raw
    // connection has to set them itself.
    check(sqlite3_exec(db, "pragma foreign_keys = on; pragma journal_mode = wal; pragma busy_timeout = 5000;",
                       nullptr, nullptr, nullptr), db, "pragmas");
    sqlite3_stmt* upsert = nullptr;
    // Prepared once, before the clock starts, and reused for every row. On a conflict the
    // workspace and the creation time are left as they were; the other columns are overwritten.
    check(sqlite3_prepare_v2(db,
                             "insert into tasks(id,workspace_id,title,status,source,created_at,updated_at,revision,"
                             "start_at,due_at,external_id,source_ref,completed_at) values(?,?,?,?,?,?,?,?,?,?,?,?,?) "
                             "on conflict(id) do update set title=excluded.title,status=excluded.status,"
                             "source=excluded.source,updated_at=excluded.updated_at,revision=excluded.revision,"
                             "start_at=excluded.start_at,due_at=excluded.due_at,external_id=excluded.external_id,"
                             "source_ref=excluded.source_ref,completed_at=excluded.completed_at;",
                             -1, &upsert, nullptr), db, "prepare");
    // An absent value is bound as NULL. SQLITE_TRANSIENT makes SQLite copy the text at once, which
    // is needed because the optional is often a temporary that is gone before the statement is
    // stepped.
    auto text = [&](int at, const std::optional<std::string>& value) {
        value ? sqlite3_bind_text(upsert, at, value->c_str(), -1, SQLITE_TRANSIENT) : sqlite3_bind_null(upsert, at);
    };
    const auto start = std::chrono::steady_clock::now();
    for (const auto& row : rows) {
        // Each row gets its own transaction, so the time includes one commit per row. The
        // immediate form takes the write lock here and not at the upsert.
        check(sqlite3_exec(db, "begin immediate;", nullptr, nullptr, nullptr), db, "begin");
        text(1, row.id);
        text(2, row.workspaceId);
        text(3, row.title);
        text(4, std::string(toRawValue(row.status)));
        text(5, row.source);
        text(6, row.createdAt);
        text(7, row.updatedAt);
        sqlite3_bind_int64(upsert, 8, row.revision);
        text(9, row.startAt);
        text(10, row.dueAt);
        text(11, row.externalId);
        text(12, row.sourceRef);
        text(13, row.completedAt);
        check(sqlite3_step(upsert), db, "upsert");
        // A stepped statement must be reset before it can be bound again. The old bindings survive
        // a reset, but all 13 are replaced for the next row, so no value carries over.
        sqlite3_reset(upsert);
        check(sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr), db, "commit");
    }
    const double seconds = secondsSince(start);
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    return seconds;
}

constexpr long kWritebackEvents = 36000;
// An odd number, so the median is the time of an actual run, the fourth in order.
constexpr int kWritebackRuns = 7;

// One calendar file as a desktop calendar exports it: every event with a
// stamp, a description and a location, about 290 bytes each (10 MB).
void generateLargeFile(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ostringstream text;
    text << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nX-WR-CALNAME:Large\r\n";
    for (long i = 0; i < kWritebackEvents; ++i) {
        const int day = static_cast<int>(1 + i % 28);
        const int month = static_cast<int>(1 + (i / 28) % 12);
        const std::string date = "2026" + twoDigits(month) + twoDigits(day);
        // The UID pattern is repeated in measureWriteback, which looks an event up by it, so the
        // two must stay alike. The doubled backslash writes an escaped comma, as iCalendar text
        // requires.
        text << "BEGIN:VEVENT\r\nUID:large-" << i << "@bench.example\r\nDTSTAMP:20260101T000000Z\r\n"
             << "SUMMARY:Event number " << i << " of the large calendar\r\n"
             << "DESCRIPTION:Agenda for meeting " << i << ": review the notes\\, decide the next steps"
             << "\r\nLOCATION:Room " << i % 40 << "\\, building " << i % 7 << "\r\n"
             << "DTSTART:" << date << "T09" << twoDigits(static_cast<int>(i % 60)) << "00Z\r\n"
             << "DTEND:" << date << "T10" << twoDigits(static_cast<int>(i % 60)) << "00Z\r\nEND:VEVENT\r\n";
    }
    text << "END:VCALENDAR\r\n";
    std::ofstream(file, std::ios::binary) << text.str();
}

// Times are in milliseconds. rewriteMs includes the parse, so it is not the cost of the
// serialisation alone.
struct WritebackFigures {
    double writebackMs = 0;
    double parseMs = 0;
    double rewriteMs = 0;
    std::uintmax_t bytes = 0;
};

// Takes the libical figures first, on the untouched file, then imports it and times the
// write-backs, which change it. It throws if the file does not parse, if the import sees a
// different number of events, or if a new title cannot be read back.
WritebackFigures measureWriteback(const fs::path& root) {
    const fs::path folder = root / "large";
    const fs::path file = folder / "large.ics";
    generateLargeFile(file);
    WritebackFigures figures;
    figures.bytes = fs::file_size(file);

    // Read up front, so that neither libical figure includes the disk.
    std::string bytes;
    {
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        bytes = text.str();
    }
    const auto parseStart = std::chrono::steady_clock::now();
    icalcomponent* parsed = icalparser_parse_string(bytes.c_str());
    figures.parseMs = millisecondsSince(parseStart);
    if (!parsed) throw std::runtime_error("the large file did not parse");
    char* serialised = icalcomponent_as_ical_string_r(parsed);
    // Measured from the same start as the parse: a parse of 400 ms and a serialisation of 200 ms
    // give 600 here.
    figures.rewriteMs = millisecondsSince(parseStart);
    // The _r form hands its buffer to the caller, who has to free it apart from the component.
    std::free(serialised);
    icalcomponent_free(parsed);

    SQLiteTaskStore store((root / "large.sqlite3").string());
    // Holds its own copy of the folder path and makes a new store on each call. The provider and
    // the write-back share it, so both work on the same folder.
    auto makeStore = [folder] { return std::make_shared<platform::IcsFolderCalendarStore>(folder, benchNow); };
    SystemEventKitProvider provider(makeStore);
    const auto events = provider.calendarEvents();
    // Without this check, a partly read file would go unnoticed and the figures would describe a
    // smaller calendar than the one printed.
    if (static_cast<long>(events.size()) != kWritebackEvents) throw std::runtime_error("the large file lost events");
    AppleSourceGateway::importCalendarEvents(events, kWorkspace, store, kBenchClock);

    const std::string id = "large-" + std::to_string(kWritebackEvents / 2) + "@bench.example";
    std::vector<double> runs;
    for (int run = 0; run < kWritebackRuns; ++run) {
        // A new title for each run makes every write-back a real change, and a title left from the
        // run before would fail the check.
        const std::string title = "Renamed " + std::to_string(run);
        const auto start = std::chrono::steady_clock::now();
        writebackAppleTask({{"source", AppleSourceGateway::kCalendarSource},
                            {"external_id", id},
                            {"change", "update_fields"},
                            {"title", title}},
                           AppleWritebackSeams{makeStore, benchNow});
        // The clock stops before the check below, which reads the folder again through a fresh
        // store, so that reading is not counted.
        runs.push_back(millisecondsSince(start));
        if (platform::IcsFolderCalendarStore(folder, benchNow).item(id)->title != title) {
            throw std::runtime_error("a write-back did not read back");
        }
    }
    figures.writebackMs = bench::median(runs);
    return figures;
}

}  // namespace

// Returns 2 for wrong arguments, 1 when the scratch folder, a check or a step fails, and 0
// otherwise.
int main(int argc, char** argv) {
    long count = 10000;
    for (int i = 1; i < argc; ++i) {
        // A --count without a number after it falls through to the usage text, as does any other
        // argument.
        if (std::string(argv[i]) == "--count" && i + 1 < argc) {
            count = std::atol(argv[++i]);
        } else {
            std::printf("usage: calendar_import [--count N]\n");
            return 2;
        }
    }
    const auto scratch = bench::scratchFolder("calendar");
    if (!scratch) return 1;
    const fs::path root = *scratch;
    // Failures are recorded here instead of returning at once, so the remaining figures are still
    // printed and the folder is still removed.
    int status = 0;
    try {
        const fs::path folder = root / "calendars";
        generate(folder, count);
        SQLiteTaskStore store((root / "store.sqlite3").string());

        const double parse = parseOnly(folder);
        const double first = importOnce(folder, store);
        // Listed between the two timed imports, so the comparison further down has the state
        // before and after without adding to either time.
        const auto afterFirst = store.listTasks(kWorkspace, true);
        const double again = importOnce(folder, store);
        const auto afterAgain = store.listTasks(kWorkspace, true);
        // Given the rows the first import produced, so both sides write the same number of rows
        // with the same values.
        const double raw = rawUpserts(root / "raw.sqlite3", afterFirst);

        // Revision and update time by task id, as they stood after the first import.
        std::map<std::string, std::pair<std::int64_t, std::string>> before;
        for (const auto& task : afterFirst) before[task.id] = {task.revision, task.updatedAt};
        // The equal size catches added or lost tasks, and the loop catches changed ones: a task
        // going from revision 1 to 2 makes this false. An id not seen before compares against
        // revision 0 and an empty time.
        bool unchanged = afterAgain.size() == afterFirst.size();
        for (const auto& task : afterAgain) {
            unchanged = unchanged && before[task.id] == std::make_pair(task.revision, task.updatedAt);
        }
        std::printf("items=%ld tasks=%zu\n", count, afterFirst.size());
        std::printf("parse (libical only):        %8.3f s\n", parse);
        std::printf("raw (single-row upserts):    %8.3f s\n", raw);
        std::printf("(a) first import:            %8.3f s\n", first);
        std::printf("(b) re-import:               %8.3f s\n", again);
        if (static_cast<long>(afterFirst.size()) != count) {
            std::printf("FAIL: the first import made %zu tasks, not %ld\n", afterFirst.size(), count);
            status = 1;
        }
        if (!unchanged) {
            std::printf("FAIL: the re-import changed revisions\n");
            status = 1;
        }
        // Uses its own subfolder and database, so the generated calendars and the store above play
        // no part in it.
        const WritebackFigures writeback = measureWriteback(root);
        std::printf("write-back file: %ju bytes, %ld events\n", writeback.bytes, kWritebackEvents);
        std::printf("libical parse of that file:             %8.1f ms\n", writeback.parseMs);
        std::printf("libical parse and serialisation of it:  %8.1f ms\n", writeback.rewriteMs);
        std::printf("writeback_ms=%.1f\n", writeback.writebackMs);
        std::printf("reimport_ratio=%.3f\n", again / parse);
        // With 0.5 s of parsing, 1.5 s of raw upserts and a first import of 3 s, this prints
        // 1.500. The re-import above is divided by the parse alone, since it is expected to write
        // no rows.
        std::printf("ratio=%.3f\n", first / (parse + raw));
    } catch (const std::exception& error) {
        // Any exception from the steps above ends here and becomes a failing exit status, so the
        // clean-up below still runs.
        std::printf("FAIL: %s\n", error.what());
        status = 1;
    }
    // The store was closed when the try block ended, so its database file is no longer open at
    // this point.
    fs::remove_all(root);
    return status;
}
