// A gateway over a fresh store in a private folder, with a clock the test
// moves by hand and small helpers to switch the gateway on, issue
// credentials, make rows and read the store's tables back.
#pragma once

#include "support/TestEngine.h"
#include "core/gateway/LocalToolGateway.h"
#include "core/store/StoreConnection.h"
#include "core/gateway/LocalToolGatewayError.h"
#include "core/base/Clock.h"
#include "core/services/StandardNoteWriteHooks.h"
#include "core/store/SQLiteTaskStore.h"
#include "core/store/SQLiteTaskStoreError.h"
#include "core/base/Text.h"
#include "core/store/WriteGateway.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace corvelane {

// Failures name the case and the text rather than the bytes of the value.
inline void PrintTo(LocalToolGatewayError::Case errorCase, std::ostream* out) {
    *out << LocalToolGatewayError::caseName(errorCase);
}
inline void PrintTo(const LocalToolGatewayError& error, std::ostream* out) { *out << error.describe(); }

}  // namespace corvelane

namespace corvelane::test {

class GatewayTest : public ::testing::Test {
protected:
    static constexpr const char* kWorkspace = "ws_gateway";
    static constexpr const char* kNow = "2025-03-04T08:00:00Z";

    TempDir dir;
    std::shared_ptr<SQLiteTaskStore> store = std::make_shared<SQLiteTaskStore>(dir.file("gateway.sqlite"));
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(kNow);
    LocalToolGateway gateway{store, clock, *test::testEngine()};
    WriteGateway writer{store, clock, standardNoteWriteHooks(*test::testEngine())};
    SQLiteDatabase& db = StoreConnection::of(*store);

    std::int64_t count(const std::string& sql, const SQLiteValues& values = {}) { return db.int64(sql, values); }
    std::int64_t rows(const std::string& table) { return count("select count(*) from " + table + ";"); }
    std::vector<std::string> texts(const std::string& sql, const SQLiteValues& values = {}) {
        std::vector<std::string> out;
        auto statement = db.prepare(sql, values);
        while (statement.step()) out.push_back(statement.isNull(0) ? "<null>" : statement.text(0));
        return out;
    }
    std::string text(const std::string& sql, const SQLiteValues& values = {}) {
        auto all = texts(sql, values);
        return all.empty() ? "<none>" : all.front();
    }

    // Gateway, both transports and every permission on; auto-apply as asked.
    LocalToolGatewaySettings openSettings(bool autoApply = false) {
        LocalToolGatewaySettings settings;
        settings.enabled = true;
        settings.cliEnabled = true;
        settings.mcpEnabled = true;
        settings.autoApplyEnabled = autoApply;
        for (auto& [key, granted] : settings.permissions) granted = true;
        return settings;
    }
    void open(bool autoApply = false) { gateway.updateSettings(openSettings(autoApply)); }

    std::string token(const std::string& transport = "cli") {
        return gateway.createCredential(transport, kWorkspace, std::nullopt).token;
    }

    GatewayDocument call(const std::string& tool, const GatewayPayload& payload, const std::string& bearer,
                         const std::string& requestId = "", const std::string& transport = "cli") {
        return gateway.invoke(tool, payload, transport, bearer, kWorkspace, requestId, true);
    }

    TaskRecord localTask(const std::string& title, const std::string& source = "local") {
        TaskRecord task = writer.createTask(title, kWorkspace, source);
        return task;
    }

    NoteRecord localNote(const std::string& title, const std::string& body) {
        return writer.createNote(title, body, kWorkspace, true, true);
    }

    // The case of a gateway error the call throws; fails the test otherwise.
    template <typename Call>
    static LocalToolGatewayError::Case gatewayError(Call&& body) {
        try {
            body();
        } catch (const LocalToolGatewayError& error) {
            return error.errorCase();
        }
        ADD_FAILURE() << "no gateway error was thrown";
        return LocalToolGatewayError::Case::sqlite;
    }
    template <typename Call>
    static LocalToolGatewayError gatewayFailure(Call&& body) {
        try {
            body();
        } catch (const LocalToolGatewayError& error) {
            return error;
        }
        ADD_FAILURE() << "no gateway error was thrown";
        return LocalToolGatewayError::sqlite("none");
    }
};

}  // namespace corvelane::test
