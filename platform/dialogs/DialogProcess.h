// The program's own dialog process, seen from the program: the program run
// again (fork and exec of /proc/self/exe, never a fork alone) with
// kDialogProcessOption, handed one request on its standard input. It shows
// GTK's dialog on the program's display and writes its answer on its
// standard output. Closing its input ends it: the program closes it to
// cancel, and when the program dies the process sees the end of its input
// and goes too (a print it has started it finishes first).
//
// Main context only.
#pragma once

#include "platform/dialogs/DialogRequest.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace corvelane::dialogs {

class DialogProcess {
public:
    struct State;
    // The answer document; absent when the process could not start, ended
    // without a readable answer, or was cancelled.
    using Answer = std::function<void(std::optional<nlohmann::json> answer)>;

    // Starts the process; `answer` is called exactly once, on the main
    // context, never from within this call.
    static std::shared_ptr<DialogProcess> start(const DialogProcessRequest& request, Answer answer);

    // Answers absent now (if not answered yet) and closes the process's
    // input, which ends it.
    void cancel();
    // The process id while it runs, else 0.
    int pid() const;

    explicit DialogProcess(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

}  // namespace corvelane::dialogs
