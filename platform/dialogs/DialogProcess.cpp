#include "platform/dialogs/DialogProcess.h"

#include "platform/glib/GObjectOwner.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvelane::dialogs {

struct DialogProcess::State {
    platform::GObjectOwner<GSubprocess> process;
    // Our end of the process's standard input, a socket rather than a
    // pipe, so that writing to a process that has gone fails with EPIPE
    // instead of raising SIGPIPE in the program.
    int input = -1;
    platform::GObjectOwner<GCancellable> cancellable{g_cancellable_new()};
    std::string output;
    Answer answer;

    ~State() {
        if (input >= 0) ::close(input);
    }

    void finish(std::optional<nlohmann::json> document) {
        if (!answer) return;
        Answer once = std::move(answer);
        answer = nullptr;
        once(std::move(document));
    }

    void end() {
        g_cancellable_cancel(cancellable.get());
        // Its input closed, the process ends by itself (a print it has
        // started it finishes first).
        if (input >= 0) ::close(input);
        input = -1;
    }
};

namespace {

using StatePtr = std::shared_ptr<DialogProcess::State>;

void readMore(StatePtr state);

void onRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<StatePtr> held(static_cast<StatePtr*>(data));
    StatePtr state = *held;
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!bytes) {
        g_clear_error(&error);
        state->finish(std::nullopt);
        return;
    }
    gsize size = 0;
    const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (size == 0) {
        g_bytes_unref(bytes);
        auto document = nlohmann::json::parse(state->output, nullptr, false);
        if (document.is_discarded()) {
            state->finish(std::nullopt);
        } else {
            state->finish(std::move(document));
        }
        return;
    }
    state->output.append(chunk, size);
    g_bytes_unref(bytes);
    // An answer is a few kilobytes; anything far past that is no answer.
    if (state->output.size() > (1u << 22)) {
        state->end();
        state->finish(std::nullopt);
        return;
    }
    readMore(std::move(state));
}

void readMore(StatePtr state) {
    GInputStream* out = g_subprocess_get_stdout_pipe(state->process.get());
    g_input_stream_read_bytes_async(out, 16384, G_PRIORITY_DEFAULT, state->cancellable.get(), onRead,
                                    new StatePtr(state));
}

// A descriptor of an unnamed file in memory holding `bytes`, read from its
// start; -1 on failure.
int memoryFileOf(const std::string& bytes) {
    const int file = ::memfd_create("corvelane-print", MFD_CLOEXEC);
    if (file < 0) return -1;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            ::close(file);
            return -1;
        }
        written += static_cast<std::size_t>(count);
    }
    if (::lseek(file, 0, SEEK_SET) != 0) {
        ::close(file);
        return -1;
    }
    return file;
}

}  // namespace

std::shared_ptr<DialogProcess> DialogProcess::start(const DialogProcessRequest& request, Answer answer) {
    auto state = std::make_shared<State>();
    state->answer = std::move(answer);
    auto process = std::make_shared<DialogProcess>(state);

    // /proc/self/exe is this very program, even when its file was replaced
    // since it started.
    const char* argv[] = {"/proc/self/exe", kDialogProcessOption, nullptr};
    GError* error = nullptr;
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
        state->input = ends[0];
        platform::GObjectOwner<GSubprocessLauncher> launcher(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE));
        g_subprocess_launcher_take_stdin_fd(launcher.get(), ends[1]);
        int document = -2;
        if (const auto* print = std::get_if<PrintRequest>(&request.dialog)) {
            document = memoryFileOf(print->pdf);
            if (document >= 0) g_subprocess_launcher_take_fd(launcher.get(), document, kPrintDocumentDescriptor);
        }
        if (document == -1) {
            g_set_error(&error, G_IO_ERROR, g_io_error_from_errno(errno), "memfd: %s", g_strerror(errno));
        } else {
            state->process.reset(g_subprocess_launcher_spawnv(launcher.get(), argv, &error));
        }
    } else {
        g_set_error(&error, G_IO_ERROR, g_io_error_from_errno(errno), "socketpair: %s", g_strerror(errno));
    }
    if (!state->process) {
        g_printerr("corvelane: cannot start the dialog process: %s\n", error ? error->message : "");
        g_clear_error(&error);
        // Answered from the main loop, as a running process would be.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<StatePtr*>(data))->finish(std::nullopt);
                return G_SOURCE_REMOVE;
            },
            new StatePtr(state), [](gpointer data) { delete static_cast<StatePtr*>(data); });
        return process;
    }
    // One line, which the process reads first thing. Its input stays open:
    // closing it is the cancel.
    const std::string line = requestDocument(request).dump() + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t count = ::send(state->input, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        sent += static_cast<std::size_t>(count);
    }
    if (sent < line.size()) state->end();
    readMore(state);
    return process;
}

void DialogProcess::cancel() {
    state_->end();
    state_->finish(std::nullopt);
}

int DialogProcess::pid() const {
    if (!state_->process) return 0;
    const char* id = g_subprocess_get_identifier(state_->process.get());
    return id ? std::atoi(id) : 0;
}

}  // namespace corvelane::dialogs
