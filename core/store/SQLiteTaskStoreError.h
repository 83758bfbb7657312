// The error of every store operation. It carries a case and, for most cases,
// one text payload. Its text form (describe(), also what()) is what the bridge
// shows the page: the case name, then the payload quoted in parentheses, e.g.
// sqlite("SQLite error."), or the bare name for a case without payload.
//
// A `sqlite` error that came from SQLite also keeps the connection's extended
// result code, so a caller can tell a busy file from a full disk, a read-only
// one or a file that is no database without reading the message (which is
// SQLite's own and may change between releases). The code is not part of the
// text form, nor of equality: two errors with the same case and payload are
// the same error wherever they came from. Plain value; any thread.
#pragma once

#include "base/CorvelaneError.h"

#include <string>

namespace corvelane {

class SQLiteTaskStoreError : public CorvelaneError {
public:
    enum class Case {
        revisionConflict,
        invalidField,
        taskNotFound,
        noteNotFound,
        noteRevisionConflict,
        workspaceAdoptionConflict,
        sqlite,
        readOnlySource,
        invalidTaskTitle,
        invalidNoteTitle,
    };

    // `extendedCode` is kept for the sqlite case only (0 for the others).
    SQLiteTaskStoreError(Case errorCase, std::string payload = {}, int extendedCode = 0);

    static SQLiteTaskStoreError revisionConflict(std::string id) { return {Case::revisionConflict, std::move(id)}; }
    static SQLiteTaskStoreError invalidField(std::string field) { return {Case::invalidField, std::move(field)}; }
    static SQLiteTaskStoreError taskNotFound(std::string id) { return {Case::taskNotFound, std::move(id)}; }
    static SQLiteTaskStoreError noteNotFound(std::string id) { return {Case::noteNotFound, std::move(id)}; }
    static SQLiteTaskStoreError noteRevisionConflict(std::string id) { return {Case::noteRevisionConflict, std::move(id)}; }
    static SQLiteTaskStoreError workspaceAdoptionConflict(std::string id) {
        return {Case::workspaceAdoptionConflict, std::move(id)};
    }
    // `extendedCode`: SQLite's extended result code (sqlite3_extended_errcode),
    // 0 for a failure the store found itself (an unknown status, a malformed
    // remote row).
    static SQLiteTaskStoreError sqlite(std::string message, int extendedCode = 0) {
        return {Case::sqlite, std::move(message), extendedCode};
    }
    static SQLiteTaskStoreError readOnlySource() { return {Case::readOnlySource}; }
    static SQLiteTaskStoreError invalidTaskTitle() { return {Case::invalidTaskTitle}; }
    static SQLiteTaskStoreError invalidNoteTitle() { return {Case::invalidNoteTitle}; }

    Case errorCase() const { return case_; }
    // The text payload; empty for the cases that have none.
    const std::string& payload() const { return payload_; }
    static bool hasPayload(Case errorCase);
    static const char* caseName(Case errorCase);
    std::string caseName() const override { return caseName(case_); }

    // SQLite's primary result code (SQLITE_BUSY, SQLITE_FULL, ...): the low
    // byte of the extended one; 0 when the error did not come from SQLite.
    int resultCode() const { return extendedCode_ & 0xff; }
    // SQLite's extended result code (e.g. SQLITE_READONLY_DBMOVED); 0 as above.
    int extendedCode() const { return extendedCode_; }

    std::string describe() const override { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const SQLiteTaskStoreError& other) const {
        return case_ == other.case_ && payload_ == other.payload_;
    }

private:
    Case case_;
    std::string payload_;
    std::string text_;
    int extendedCode_ = 0;
};

}  // namespace corvelane
