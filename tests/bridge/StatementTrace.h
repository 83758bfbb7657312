// Watches the statements one connection starts (sqlite3_trace_v2), for the
// suites that check what a channel asks of its store: how many statements it
// ran, and a hook run just before a statement whose text holds a marker
// (where a second connection writes between two reads). Removed with the
// object. One thread: the connection's.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>

namespace corvelane::test {

class StatementTrace {
public:
    explicit StatementTrace(sqlite3* connection) : connection_(connection) {
        sqlite3_trace_v2(connection_, SQLITE_TRACE_STMT, &StatementTrace::onStatement, this);
    }
    ~StatementTrace() { sqlite3_trace_v2(connection_, 0, nullptr, nullptr); }
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    int statements() const { return statements_; }
    // Runs `hook` once, before the first statement whose text contains `marker`.
    void before(std::string marker, std::function<void()> hook) {
        marker_ = std::move(marker);
        hook_ = std::move(hook);
    }

private:
    static int onStatement(unsigned, void* context, void*, void* text) {
        auto* self = static_cast<StatementTrace*>(context);
        ++self->statements_;
        const char* sql = static_cast<const char*>(text);
        if (self->hook_ && sql && std::string(sql).find(self->marker_) != std::string::npos) {
            auto hook = std::move(self->hook_);
            self->hook_ = nullptr;
            hook();
        }
        return 0;
    }

    sqlite3* connection_;
    int statements_ = 0;
    std::string marker_;
    std::function<void()> hook_;
};

}  // namespace corvelane::test
