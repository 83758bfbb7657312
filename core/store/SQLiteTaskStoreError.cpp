/*
 * Fixes an error's payload, result code and text once, at construction. The constructor asks
 * hasPayload which cases keep text and caseName how to print them, so both switches must follow
 * the enum.
 */
#include "core/store/SQLiteTaskStoreError.h"

#include "base/ErrorText.h"

namespace corvelane {

SQLiteTaskStoreError::SQLiteTaskStoreError(Case errorCase, std::string payload, int extendedCode)
    : case_(errorCase),
      payload_(hasPayload(errorCase) ? std::move(payload) : std::string()),
      extendedCode_(errorCase == Case::sqlite ? extendedCode : 0) {
    // Reads the members because the payload parameter may have been moved from by now. With
    // readOnlySource and payload "x", the payload is dropped and the text is just readOnlySource.
    text_ = hasPayload(case_) ? describeCase(caseName(case_), payload_) : caseName(case_);
}

bool SQLiteTaskStoreError::hasPayload(Case errorCase) {
    switch (errorCase) {
        case Case::readOnlySource:
        case Case::invalidTaskTitle:
        case Case::invalidNoteTitle:
            return false;
        // A new enumerator carries a payload unless it is listed above.
        default:
            return true;
    }
}

const char* SQLiteTaskStoreError::caseName(Case errorCase) {
    switch (errorCase) {
        case Case::revisionConflict: return "revisionConflict";
        case Case::invalidField: return "invalidField";
        case Case::taskNotFound: return "taskNotFound";
        case Case::noteNotFound: return "noteNotFound";
        case Case::noteRevisionConflict: return "noteRevisionConflict";
        case Case::workspaceAdoptionConflict: return "workspaceAdoptionConflict";
        case Case::sqlite: return "sqlite";
        case Case::readOnlySource: return "readOnlySource";
        case Case::invalidTaskTitle: return "invalidTaskTitle";
        case Case::invalidNoteTitle: return "invalidNoteTitle";
    }
    // Reached only by a value with no case above, such as an enumerator added without a name.
    return "sqlite";
}

}  // namespace corvelane
