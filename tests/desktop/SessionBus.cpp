/*
 * Starts dbus-daemon with its standard output on a pipe and blocks until one line, the bus
 * address, has been read from it. The destructor terminates the daemon and reaps it.
 */
#include "SessionBus.h"

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvelane::test {

SessionBus::SessionBus() {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char program[] = "dbus-daemon";
    char session[] = "--session";
    char nofork[] = "--nofork";
    char print[] = "--print-address=1";
    char* argv[] = {program, session, nofork, print, nullptr};
    const int failed = posix_spawnp(&pid_, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (failed) {
        pid_ = -1;
        ::close(pipeEnds[0]);
        return;
    }
    // The daemon prints its address and a line break once it listens.
    char c = 0;
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n') address_.push_back(c);
    ::close(pipeEnds[0]);
}

SessionBus::~SessionBus() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

}  // namespace corvelane::test
