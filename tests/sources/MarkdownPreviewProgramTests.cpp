// The markdown preview program as a user runs it, on the test's display:
// `corvelane-markdown-preview FILE` opens the note, keys typed through
// XTest edit it and each edit reports the text's new length, for a short
// note and for one long enough that its upper lines are styled in the
// background while the keys arrive. Run under xvfb-run -a.
#include "desktop/XKeys.h"
#include "desktop/XWindows.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace corvelane {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Polls the program's standard error for `line`, for up to 30 seconds.
bool waitForLine(const std::string& path, const std::string& line) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        if (readFile(path).find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(MarkdownPreviewProgram, OpensANoteAndReportsEachTypedEdit) {
    test::XKeys keys;
    if (!keys.available()) GTEST_SKIP() << "no display with XTest: run under xvfb-run -a";
    struct Case {
        const char* name;
        int lines;
    };
    const Case cases[] = {{"a short note", 3}, {"a note of 40,000 lines", 40000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::string note;
        for (int line = 0; line < c.lines; ++line) {
            note += line % 3 == 0 ? "- [ ] task **" + std::to_string(line) + "** 😀\n" : "## heading *i*\n";
        }
        note += "end";
        const std::string file = dir.file("note.md");
        std::ofstream(file, std::ios::binary) << note;
        const std::string errors = dir.file("stderr.txt");

        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            FILE* redirected = std::freopen(errors.c_str(), "w", stderr);
            (void)redirected;
            ::setenv("GTK_A11Y", "none", 1);
            execl(CORVELANE_MARKDOWN_PREVIEW_PROGRAM, CORVELANE_MARKDOWN_PREVIEW_PROGRAM, file.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // The program titles its window with the file's path.
        std::optional<test::XWindowInfo> window;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!window && std::chrono::steady_clock::now() < until) {
            for (const auto& shown : test::mappedWindows()) {
                if (shown.title == file) window = shown;
            }
            if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(window.has_value()) << readFile(errors);
        keys.movePointer(window->x + window->width / 2, window->y + window->height / 2);
        // The caret is at the end after the open: typing appends.
        keys.type("x");
        EXPECT_TRUE(waitForLine(errors, "changed: " + std::to_string(note.size() + 1) + " bytes")) << readFile(errors);
        keys.chord({"BackSpace"});
        keys.chord({"BackSpace"});
        EXPECT_TRUE(waitForLine(errors, "changed: " + std::to_string(note.size() - 1) + " bytes")) << readFile(errors);
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "it ran until stopped";
    }
}

}  // namespace
}  // namespace corvelane
