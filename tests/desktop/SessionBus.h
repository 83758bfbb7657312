// A private session bus for one test: a dbus-daemon of its own, ended with
// the object, so a second launch can hand its links to the first without
// touching any bus of the machine.
#pragma once

#include <sys/types.h>

#include <string>

namespace corvelane::test {

class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Empty when the daemon could not be started.
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace corvelane::test
