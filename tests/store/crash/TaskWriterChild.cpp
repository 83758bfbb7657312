// The child of the crash test: creates tasks through the write gateway until
// it is killed, printing each task's id on its own line once the creation has
// returned (committed). Usage: corvelane_task_writer_child DATABASE WORKSPACE
#include "core/base/Clock.h"
#include "core/engine/CoreEngine.h"
#include "core/engine/CoreResourceBundle.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/WriteGateway.h"
#include "core/services/StandardNoteWriteHooks.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace {

// Unbuffered, so that every id the parent reads belongs to a committed task
// and none is lost in a buffer when the kill comes.
bool report(const std::string& line) {
    std::string text = line + "\n";
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(STDOUT_FILENO, data, left);
        if (written <= 0) return false;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATABASE WORKSPACE\n", argv[0]);
        return 2;
    }
    try {
        corvelane::CoreEngine engine(corvelane::coreResourceBundle());
        auto store = std::make_shared<corvelane::SQLiteTaskStore>(argv[1]);
        corvelane::WriteGateway gateway(store, std::make_shared<corvelane::SystemClock>(),
                                        corvelane::standardNoteWriteHooks(engine));
        corvelane::TaskFields fields;
        fields.description = "written until the kill";
        fields.dueAt = "2024-12-31";
        for (long i = 0;; ++i) {
            auto task = i % 2 == 0 ? gateway.createTask("Crash task " + std::to_string(i), argv[2], "local")
                                   : gateway.createTask("Crash task " + std::to_string(i), argv[2], "local",
                                                        std::nullopt, fields);
            if (!report(task.id)) return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "task writer failed: %s\n", error.what());
        return 1;
    }
}
