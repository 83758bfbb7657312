// The error of every store operation. It carries a case and, for most cases,
// one text payload. Its text form (describe(), also what()) is what the bridge
// shows the page: the case name, then the payload quoted in parentheses, e.g.
// sqlite("SQLite error."), or the bare name for a case without payload.
#pragma once

#include <exception>
#include <string>

namespace corvelane {

class SQLiteTaskStoreError : public std::exception {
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

    SQLiteTaskStoreError(Case errorCase, std::string payload = {});

    static SQLiteTaskStoreError revisionConflict(std::string id) { return {Case::revisionConflict, std::move(id)}; }
    static SQLiteTaskStoreError invalidField(std::string field) { return {Case::invalidField, std::move(field)}; }
    static SQLiteTaskStoreError taskNotFound(std::string id) { return {Case::taskNotFound, std::move(id)}; }
    static SQLiteTaskStoreError noteNotFound(std::string id) { return {Case::noteNotFound, std::move(id)}; }
    static SQLiteTaskStoreError noteRevisionConflict(std::string id) { return {Case::noteRevisionConflict, std::move(id)}; }
    static SQLiteTaskStoreError workspaceAdoptionConflict(std::string id) {
        return {Case::workspaceAdoptionConflict, std::move(id)};
    }
    static SQLiteTaskStoreError sqlite(std::string message) { return {Case::sqlite, std::move(message)}; }
    static SQLiteTaskStoreError readOnlySource() { return {Case::readOnlySource}; }
    static SQLiteTaskStoreError invalidTaskTitle() { return {Case::invalidTaskTitle}; }
    static SQLiteTaskStoreError invalidNoteTitle() { return {Case::invalidNoteTitle}; }

    Case errorCase() const { return case_; }
    // The text payload; empty for the cases that have none.
    const std::string& payload() const { return payload_; }
    static bool hasPayload(Case errorCase);
    static const char* caseName(Case errorCase);

    std::string describe() const { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const SQLiteTaskStoreError& other) const {
        return case_ == other.case_ && payload_ == other.payload_;
    }

private:
    Case case_;
    std::string payload_;
    std::string text_;
};

}  // namespace corvelane
