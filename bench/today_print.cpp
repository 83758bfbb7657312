// Measures how long `corvelane-today --print` takes from start to exit.
//
// Writes a snapshot of N tasks (default 5000) into the app-group folder under
// a new temporary XDG_DATA_HOME, then runs the program R times (default 15)
// with no display, reading all it writes, and checks that it wrote the
// heading and one line per task. Prints the snapshot's size, the fastest and
// slowest run, and last print_ms=<median of the runs>. The print mode must
// not start GTK, so it stays far below the 200 ms a widget host would allow.
#include "BenchStats.h"
#include "core/snapshot/AppGroupContainer.h"
#include "core/snapshot/WidgetSnapshotCodec.h"
#include "core/snapshot/WidgetSnapshotStore.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvelane;
namespace fs = std::filesystem;

// Built without the program target, the program is looked up on PATH.
#ifndef CORVELANE_TODAY_PROGRAM
#define CORVELANE_TODAY_PROGRAM "corvelane-today"
#endif

namespace {

struct Options {
    long count = 5000;
    int runs = 15;
    std::string program = CORVELANE_TODAY_PROGRAM;
};

void usage() {
    std::printf(
        "usage: today_print [--count N] [--runs R] [--program PATH]\n"
        "  Writes a snapshot of N tasks (default 5000) under a temporary XDG_DATA_HOME\n"
        "  and runs corvelane-today --print R times (default 15) with no display.\n"
        "  The last line is print_ms=<median wall time of one run>. --program picks the\n"
        "  program (default: the one this build made).\n");
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            std::exit(0);
        } else if (arg == "--count" && i + 1 < argc) {
            options.count = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--runs" && i + 1 < argc) {
            options.runs = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
        } else if (arg == "--program" && i + 1 < argc) {
            options.program = argv[++i];
        } else {
            usage();
            std::exit(2);
        }
    }
    if (options.count < 0 || options.runs < 1) {
        usage();
        std::exit(2);
    }
    return options;
}

// One run of the program with exactly `environment`; answers the bytes it
// wrote on standard output, or throws when it did not exit with 0.
std::string runOnce(const std::string& program, std::vector<std::string> environment) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    std::vector<std::string> arguments{program, "--print"};
    std::vector<char*> argv, envp;
    for (auto& text : arguments) argv.push_back(text.data());
    for (auto& text : environment) envp.push_back(text.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t child = 0;
    int spawned = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        throw std::runtime_error("cannot start " + program);
    }
    std::string out;
    char buffer[65536];
    for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (count > 0) out.append(buffer, static_cast<std::size_t>(count));
        else if (errno != EINTR) break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(program + " --print failed");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);

    std::string pattern = (fs::temp_directory_path() / "corvelane-today-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path data(pattern);
    int result = 0;
    try {
        TodaySnapshot snapshot{"wsp_bench", "2026-03-01T08:00:00Z", {}};
        for (long i = 0; i < options.count; ++i) {
            snapshot.tasks.push_back({"tsk_" + std::to_string(i),
                                      "任务 " + std::to_string(i) + " — review the <b>notes</b> & follow up",
                                      i % 3 == 0});
        }
        FixedAppGroupContainer container(data / WidgetSnapshotStore::appGroupIdentifier);
        fs::create_directories(data / WidgetSnapshotStore::appGroupIdentifier);
        WidgetSnapshotStore::write(snapshot, container);
        const auto bytes = fs::file_size(*WidgetSnapshotStore::url(container));

        // No DISPLAY and no WAYLAND_DISPLAY: the run proves --print needs none.
        std::vector<std::string> environment = {"XDG_DATA_HOME=" + data.string(), "HOME=" + data.string(),
                                                "LANG=C.UTF-8"};
        if (const char* path = std::getenv("PATH")) environment.push_back(std::string("PATH=") + path);
        std::vector<double> times;
        for (int run = 0; run < options.runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const std::string out = runOnce(options.program, environment);
            times.push_back(bench::millisecondsSince(start));
            const auto lines = std::count(out.begin(), out.end(), '\n');
            if (lines != options.count + 1) throw std::runtime_error("--print wrote " + std::to_string(lines) + " lines");
        }
        std::printf("tasks=%ld\n", options.count);
        std::printf("snapshot_bytes=%llu\n", static_cast<unsigned long long>(bytes));
        std::printf("runs=%d\n", options.runs);
        std::printf("fastest_ms=%.2f\n", *std::min_element(times.begin(), times.end()));
        std::printf("slowest_ms=%.2f\n", *std::max_element(times.begin(), times.end()));
        std::printf("print_ms=%.2f\n", bench::median(times));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "today_print: %s\n", error.what());
        result = 1;
    }
    std::error_code ignored;
    fs::remove_all(data, ignored);
    return result;
}
